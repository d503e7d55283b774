# Start-up, embedded assets, the main window and the command bridge.
vexo_add_test(host_window_test SOURCES host_window_test.cpp DESKTOP)
vexo_add_test(assets_test SOURCES assets_test.cpp)
vexo_add_test(commands_test SOURCES commands_test.cpp)
vexo_add_test(host_bridge_test SOURCES host_bridge_test.cpp DESKTOP)
vexo_add_test(host_process_test SOURCES host_process_test.cpp DESKTOP)
vexo_add_test(host_probe_pool_test SOURCES host_probe_pool_test.cpp start_page_support.cpp DESKTOP)
