# nv_fuzz(<name> [SOURCES <files>...] [DEPS <targets>...])
# With NV_FUZZ ON, the libFuzzer target <name>_fuzz (default source
# <name>_fuzz.cpp of the calling folder), built with `all` into <build>/fuzz/,
# and the test <name>_fuzz.corpus that replays its seed corpus
# fuzz/corpus/<name>/ once (no fuzzing). scripts/fuzz runs the targets.
function(nv_fuzz name)
  if(NOT NV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp)
  endif()
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus: create ${corpus}/")
  endif()
  add_executable(${name}_fuzz ${ARG_SOURCES})
  target_link_libraries(${name}_fuzz PRIVATE ${ARG_DEPS})
  # The compile already carries fuzzer-no-link (and the sanitizers with
  # NV_SANITIZE); the fuzz targets alone link libFuzzer's main.
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # `cmake --build <build> --target fuzz_targets` builds every fuzz target alone.
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name}_fuzz)
  # -runs=0: every seed runs once and nothing new is generated, so nothing is
  # written into the corpus; a crash report lands in the build tree.
  add_test(NAME ${name}_fuzz.corpus
           COMMAND ${name}_fuzz -runs=0 -timeout=30 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}- ${corpus}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_tests_properties(${name}_fuzz.corpus PROPERTIES LABELS fuzz)
endfunction()

if(NV_FUZZ AND NOT NV_SANITIZE)
  message(WARNING "NV_FUZZ without NV_SANITIZE: the fuzz targets find crashes only, not memory errors or UB")
endif()

# nv_library(<target> [RECURSE] [DEPS <targets>...])
# One static library per folder: every *.cpp of the folder except *_test.cpp,
# *_bench.cpp and *_fuzz.cpp. Tests beside the code become <target>_test; each
# <name>_fuzz.cpp becomes a fuzz target linked with the library (nv_fuzz).
function(nv_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;TEST_DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(sources "")
  set(tests "")
  set(fuzzers "")
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzers ${f})
    elseif(f MATCHES "(_bench|/main)\\.cpp$")
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    # The sanitizer tree is built without optimisation, so parsing the JSON
    # library and the containers is most of each file's compile time there.
    # An optimised build spends its time elsewhere and gains nothing.
    if(NV_SANITIZE)
      target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <string> <vector> <map> <memory> <functional>)
    endif()
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(tests)
    add_executable(${target}_test ${tests})
    set_target_properties(${target}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${target}_test PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target}_test PRIVATE
      NV_BIN_DIR="${CMAKE_BINARY_DIR}/bin" NV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # The test framework's headers are most of every test file's compile time.
    if(NV_SANITIZE)
      target_precompile_headers(${target}_test PRIVATE <gmock/gmock.h> <gtest/gtest.h> <nlohmann/json.hpp>)
    endif()
    gtest_discover_tests(${target}_test DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "NV_TEST=1")
  endif()
  foreach(f IN LISTS fuzzers)
    get_filename_component(base ${f} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${base})
    nv_fuzz(${name} SOURCES ${f} DEPS ${target})
  endforeach()
endfunction()
