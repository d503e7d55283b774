# Desktop identity of the client: the icons compiled into the executable, the desktop entry and
# AppStream metadata, the Windows resources, the install rules and the Debian package.
include(GNUInstallDirs)

# Maker, summary and release date are set in the top-level CMakeLists.txt.
set(VEXO_COMPANY_ID "vexomedia")

set(_vexo_packaging_dir "${CMAKE_CURRENT_LIST_DIR}")
set(_vexo_packaging_out "${PROJECT_BINARY_DIR}/packaging")

# --- Icons ------------------------------------------------------------------------------------
# Every size of the hicolor theme that the icons folder holds, and the rendered file for it.
set(VEXO_ICON_SIZES 16 24 32 48 64 128 256)
set(_vexo_icon_16 "hicolor/16x16.png")
set(_vexo_icon_24 "hicolor/24x24.png")
set(_vexo_icon_32 "32x32.png")
set(_vexo_icon_48 "hicolor/48x48.png")
set(_vexo_icon_64 "hicolor/64x64.png")
set(_vexo_icon_128 "128x128.png")
set(_vexo_icon_256 "128x128@2x.png")

# The window finds its icon by name, also when run uninstalled: GtkApplication adds
# "<resource base path>/icons" to the icon theme, and the base path derives from the app id.
# Under that folder GTK 4 expects the hicolor layout without the theme name: <size>x<size>/apps/.
string(REPLACE "." "/" _vexo_resource_base "/${VEXO_APP_ID}")
set(_vexo_gresource_xml "${_vexo_packaging_out}/icons.gresource.xml")
set(_vexo_gresource_c "${_vexo_packaging_out}/icon_resources.c")
set(_vexo_gresource_files "")
set(_vexo_icon_files "")
foreach(size IN LISTS VEXO_ICON_SIZES)
  string(APPEND _vexo_gresource_files
    "    <file alias=\"${size}x${size}/apps/${VEXO_APP_ID}.png\">${_vexo_icon_${size}}</file>\n")
  list(APPEND _vexo_icon_files "${VEXO_ICONS_DIR}/${_vexo_icon_${size}}")
endforeach()
file(CONFIGURE OUTPUT "${_vexo_gresource_xml}" @ONLY CONTENT [=[<?xml version="1.0" encoding="UTF-8"?>
<gresources>
  <gresource prefix="@_vexo_resource_base@/icons">
@_vexo_gresource_files@  </gresource>
</gresources>
]=])

find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
add_custom_command(
  OUTPUT "${_vexo_gresource_c}"
  COMMAND "${GLIB_COMPILE_RESOURCES}" --generate-source --c-name vexo_icons
          "--sourcedir=${VEXO_ICONS_DIR}" "--target=${_vexo_gresource_c}" "${_vexo_gresource_xml}"
  DEPENDS "${_vexo_gresource_xml}" ${_vexo_icon_files}
  COMMENT "Compiling the window icons into a GResource")
# The generated file registers its resource from a constructor, so nothing ever refers to it by name:
# put in vexo_host's archive, the linker would leave it out. Its object goes straight onto the link
# line of every executable that links vexo_host instead (the client and the tests alike).
add_library(vexo_icon_resources OBJECT "${_vexo_gresource_c}")
target_link_libraries(vexo_icon_resources PRIVATE PkgConfig::GTK4)
target_compile_options(vexo_icon_resources PRIVATE -Wno-overlength-strings)  # generated data
target_link_libraries(vexo_host PRIVATE $<TARGET_OBJECTS:vexo_icon_resources>)

# --- Desktop entry and AppStream metadata -------------------------------------------------------
set(VEXO_DESKTOP_FILE "${_vexo_packaging_out}/${VEXO_APP_ID}.desktop")
set(VEXO_METAINFO_FILE "${_vexo_packaging_out}/${VEXO_APP_ID}.metainfo.xml")
configure_file("${_vexo_packaging_dir}/com.vexomedia.ingest.desktop.in" "${VEXO_DESKTOP_FILE}" @ONLY)
configure_file("${_vexo_packaging_dir}/com.vexomedia.ingest.metainfo.xml.in" "${VEXO_METAINFO_FILE}" @ONLY)

# --- Windows resources ------------------------------------------------------------------------
# Compiled and checked by the tests here; a Windows build adds the .rc to the executable's sources.
set(VEXO_WINDOWS_MANIFEST "${_vexo_packaging_dir}/windows/vexo.manifest")
set(VEXO_WINDOWS_RC "${_vexo_packaging_out}/windows/vexo.rc")
configure_file("${_vexo_packaging_dir}/windows/vexo.rc.in" "${VEXO_WINDOWS_RC}" @ONLY)

# --- Installation -----------------------------------------------------------------------------
install(TARGETS ${VEXO_EXECUTABLE} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${VEXO_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${VEXO_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN LISTS VEXO_ICON_SIZES)
  install(FILES "${VEXO_ICONS_DIR}/${_vexo_icon_${size}}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME "${VEXO_APP_ID}.png")
endforeach()

# --- Debian package ---------------------------------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${VEXO_EXECUTABLE}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VEXO_MAKER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VEXO_SUMMARY}")
set(CPACK_PACKAGE_CONTACT "${VEXO_MAKER} <suporte@vexomedia.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The summary is the first line of the description; this is the rest of it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "O ${VEXO_PRODUCT_NAME} mostra a interface web dos servidores Vexo (Playout, Ingest, GC, MAM) numa
janela própria, sem abrir o navegador.")
# Depends is computed by dpkg-shlibdeps from the libraries the executable really links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# --- Demo server ------------------------------------------------------------------------------
# It shares the tests' HTTP server, which exists only in builds with tests.
if(TARGET vexo_test_net)
  include("${PROJECT_SOURCE_DIR}/demo/demo.cmake")
endif()
