# The demo Ingest server (`make demo`). It is built on the tests' HTTP server, so it exists only in
# builds with tests; tests that want a believable server link vexo_demo_site.
add_library(vexo_demo_site STATIC "${CMAKE_CURRENT_LIST_DIR}/demo_site.cpp")
target_include_directories(vexo_demo_site PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(vexo_demo_site PUBLIC vexo_test_net)

add_executable(vexo-demo-server "${CMAKE_CURRENT_LIST_DIR}/demo_server.cpp")
target_link_libraries(vexo-demo-server PRIVATE vexo_demo_site)
set_target_properties(vexo-demo-server PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
