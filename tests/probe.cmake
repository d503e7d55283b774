# Server address normalisation and the server probe, with no window.
vexo_add_test(address_test SOURCES address_test.cpp)
vexo_add_test(probe_test SOURCES probe_test.cpp)
vexo_add_test(server_base_test SOURCES server_base_test.cpp)
vexo_add_test(probe_http_server_test SOURCES probe_http_server_test.cpp)
