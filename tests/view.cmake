# "Exibir": page zoom in browser steps, remembered per origin, and full screen.
vexo_add_test(zoom_test SOURCES zoom_test.cpp)
vexo_add_test(view_zoom_test SOURCES view_zoom_test.cpp DESKTOP)
vexo_add_test(view_full_screen_test SOURCES view_full_screen_test.cpp DESKTOP)
