# The parts of the menu that follow the open windows: the "Janela" list and the "Servidor" items.
vexo_add_test(window_menu_test SOURCES window_menu_test.cpp windows/server_pages.cpp DESKTOP)
