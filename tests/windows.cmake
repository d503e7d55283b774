# Window labels, the link-target page script, secondary windows and the application menu.
vexo_add_test(window_label_test SOURCES window_label_test.cpp)
vexo_add_test(url_policy_test SOURCES url_policy_test.cpp)
vexo_add_test(menu_model_test SOURCES menu_model_test.cpp)

set(windows_desktop_support windows/server_pages.cpp)
vexo_add_test(windows_links_test SOURCES windows_links_test.cpp ${windows_desktop_support} DESKTOP)
vexo_add_test(windows_open_test SOURCES windows_open_test.cpp ${windows_desktop_support} DESKTOP)
vexo_add_test(windows_reuse_test SOURCES windows_reuse_test.cpp ${windows_desktop_support} DESKTOP)
vexo_add_test(menu_actions_test SOURCES menu_actions_test.cpp ${windows_desktop_support} DESKTOP)
vexo_add_test(windows_lifetime_test SOURCES windows_lifetime_test.cpp ${windows_desktop_support} DESKTOP)
vexo_add_test(windows_security_test SOURCES windows_security_test.cpp ${windows_desktop_support} DESKTOP)
