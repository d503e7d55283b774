# Fuzz targets for the pure functions of the core (tests/fuzz): a clang build of its own in
# build/fuzz, as libFuzzer needs clang and the client is built with the default compiler. Each
# target runs for a few seconds from its committed seeds in tests/fuzz/corpus/<target>.
option(VEXO_FUZZ "Build the libFuzzer targets with clang and run each briefly as a test" ON)
if(NOT VEXO_FUZZ)
  return()
endif()

find_program(VEXO_FUZZ_CXX NAMES clang++-14 clang++)
find_program(VEXO_FUZZ_CC NAMES clang-14 clang)
if(NOT VEXO_FUZZ_CXX OR NOT VEXO_FUZZ_CC)
  message(FATAL_ERROR "The fuzz targets need clang: run scripts/install-deps.sh test, or configure with -DVEXO_FUZZ=OFF")
endif()

set(_fuzz_dir "${PROJECT_BINARY_DIR}/fuzz")
include(ExternalProject)
# Built on every build: the fuzz build tracks its own sources, the core's included.
ExternalProject_Add(vexo_fuzz
  SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/fuzz"
  BINARY_DIR "${_fuzz_dir}"
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VEXO_FUZZ_CXX} -DCMAKE_C_COMPILER=${VEXO_FUZZ_CC}
             -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

set(VEXO_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz target runs as a test, in seconds")
foreach(target normalisation window_label assets probe_answer utf8)
  add_test(NAME fuzz_${target}
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run-fuzzer.sh" "${_fuzz_dir}/fuzz_${target}"
                   "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target}" "${_fuzz_dir}/findings" ${VEXO_FUZZ_SECONDS})
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
