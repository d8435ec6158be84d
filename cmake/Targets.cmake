# Helpers that give every subsystem, test suite, fuzzer and benchmark the same shape.

# veldran_library(<subsystem> SOURCES ... [DEPENDS ...])
#   A static library veldran_<subsystem>; headers are included as "<subsystem>/<file>.h".
function(veldran_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(veldran_${name} STATIC ${ARG_SOURCES})
  target_include_directories(veldran_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(veldran_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# veldran_test(<folder> SOURCES ... [DEPENDS ...])
#   One GoogleTest program per folder under tests/, its cases registered as "<folder>.<Suite>.<Case>".
function(veldran_test folder)
  if(NOT VELDRAN_TESTS OR VELDRAN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target tests_${folder})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} TEST_PREFIX ${folder}. DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# veldran_fuzzer(<name> SOURCES ... [DEPENDS ...])
#   A libFuzzer target, built only in the fuzzing build into <build>/fuzzers/. Seeds, when there are
#   any, live in tests/fuzz-seeds/<name>/.
function(veldran_fuzzer name)
  if(NOT VELDRAN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
endfunction()

# veldran_benchmark(<name> SOURCES ... [DEPENDS ...])
#   A Google Benchmark program bench_<name> in <build>/bench/.
function(veldran_benchmark name)
  if(NOT VELDRAN_BENCH OR VELDRAN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
