# Desktop identity and packaging: installation layout, desktop entry and AppStream metadata, the
# Debian package, the Windows resources, the window icons, and the demo server.
set(_packaging_tests "${CMAKE_CURRENT_SOURCE_DIR}/packaging")

add_test(NAME packaging_install_layout
         COMMAND bash "${_packaging_tests}/install_layout.sh" "${PROJECT_BINARY_DIR}" "${VEXO_EXECUTABLE}"
                 "${VEXO_APP_ID}")
add_test(NAME packaging_desktop_metadata
         COMMAND bash "${_packaging_tests}/desktop_metadata.sh" "${PROJECT_BINARY_DIR}" "${VEXO_EXECUTABLE}"
                 "${VEXO_APP_ID}" "${VEXO_PRODUCT_NAME}" "${PROJECT_VERSION}" "${VEXO_SUMMARY}")
add_test(NAME packaging_deb
         COMMAND bash "${_packaging_tests}/deb_package.sh" "${PROJECT_BINARY_DIR}" "${VEXO_EXECUTABLE}"
                 "${VEXO_APP_ID}" "${PROJECT_VERSION}" "${VEXO_SUMMARY}")
add_test(NAME packaging_windows_resources
         COMMAND bash "${_packaging_tests}/windows_resources.sh" "${PROJECT_BINARY_DIR}/packaging/windows/vexo.rc"
                 "${VEXO_PRODUCT_NAME}" "${PROJECT_VERSION}" "${VEXO_EXECUTABLE}")
set_tests_properties(packaging_install_layout packaging_desktop_metadata packaging_deb packaging_windows_resources
                     PROPERTIES TIMEOUT 120 LABELS packaging)
set_tests_properties(packaging_windows_resources PROPERTIES SKIP_RETURN_CODE 77)
# cpack runs the build's preinstall step; keep it apart from tests that install or build in the tree.
set_tests_properties(packaging_deb PROPERTIES RESOURCE_LOCK vexo_build_tree)

# The window icons compiled into the program, found by name without installing anything.
vexo_add_test(packaging_icon_resources_test SOURCES packaging/icon_resources_test.cpp)
target_link_libraries(packaging_icon_resources_test PRIVATE vexo_host)
target_compile_definitions(packaging_icon_resources_test PRIVATE VEXO_ICONS_DIR="${VEXO_ICONS_DIR}")
vexo_add_test(packaging_window_icon_test SOURCES packaging/window_icon_test.cpp DESKTOP)
target_link_libraries(packaging_window_icon_test PRIVATE X11)

# The demo server (defined with the packaging, as it needs vexo_test_net from this folder).
vexo_add_test(demo_server_test SOURCES packaging/demo_server_test.cpp)
target_link_libraries(demo_server_test PRIVATE CURL::libcurl)
add_dependencies(demo_server_test vexo-demo-server)
target_compile_definitions(demo_server_test PRIVATE VEXO_DEMO_SERVER="$<TARGET_FILE:vexo-demo-server>")
