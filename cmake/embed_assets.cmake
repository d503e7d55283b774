cmake_policy(VERSION 3.25)
# Generates a C++ source holding every file of the start-page directory as a byte array,
# keyed by its path relative to that directory with a leading "/".
# Run in script mode: cmake -DASSET_DIR=... -DOUTPUT=... -P embed_assets.cmake
file(GLOB_RECURSE files RELATIVE "${ASSET_DIR}" "${ASSET_DIR}/*")
list(SORT files)
if(NOT "index.html" IN_LIST files)
  message(FATAL_ERROR "${ASSET_DIR} has no index.html: the client has no start page to serve")
endif()

set(arrays "")
set(entries "")
set(index 0)
foreach(relative IN LISTS files)
  file(READ "${ASSET_DIR}/${relative}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "alignas(8) const unsigned char asset_${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"/${relative}\", {asset_${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the start-page directory at build time; do not edit.
#include \"core/assets.h\"

namespace vexo {
namespace {
${arrays}
const AssetEntry table[] = {
${entries}};
}  // namespace

std::span<const AssetEntry> embedded_assets() { return table; }
}  // namespace vexo
")

# Only touch the output when it changes, so an unchanged start page does not trigger a rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
