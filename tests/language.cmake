# One language: the message catalogue the client asks for, the trimmed context menus, and the
# texts GTK and the engine draw, read in the real client under C and C.UTF-8 locales.
vexo_add_test(message_language_test SOURCES message_language_test.cpp)
vexo_add_test(context_menu_model_test SOURCES context_menu_model_test.cpp)
vexo_add_test(language_test SOURCES language_test.cpp DESKTOP)
