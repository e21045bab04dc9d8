# Shared build rules: warnings, sanitizers, and the helpers every folder uses.

set(ZORVIA_WARNINGS -Wall -Wextra -Werror)
# GCC 12's optimiser reports out-of-bounds copies inside std::string and
# std::vector that cannot happen (its own known false positives at -O2/-O3).
# They stay warnings there, so an optimised build still shows them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZORVIA_WARNINGS -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow)
endif()
set(ZORVIA_SANITIZE_FLAGS)
if(ZORVIA_SANITIZE)
  set(ZORVIA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ZORVIA_SANITIZE_FLAGS})
  add_link_options(${ZORVIA_SANITIZE_FLAGS})
endif()

# Applies our own compile rules to a target of ours (never to imported ones).
function(zorvia_target_defaults target)
  target_compile_options(${target} PRIVATE ${ZORVIA_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# zorvia_library(NAME SOURCES ... [LIBS ...])  a static library of ours.
function(zorvia_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zorvia_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# zorvia_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [E2E])
# One GoogleTest program; each of its tests becomes one ctest entry.
# E2E tests run under a private X server (scripts/with-xvfb) and carry the label e2e.
# The tests have no session bus, and say so: without an address, the sound
# library's D-Bus client would fork to start a bus from the sound thread,
# and under AddressSanitizer such a child can deadlock before it execs,
# leaving the program waiting on it.
set(ZORVIA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:suppressions=${CMAKE_SOURCE_DIR}/tests/asan.supp"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "SDL_AUDIODRIVER=dummy"
  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zorvia-no-session-bus")

function(zorvia_test name)
  cmake_parse_arguments(ARG "E2E" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorvia_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zorvia_test_main GTest::gtest GTest::gmock)
  set(labels unit ${ARG_LABELS})
  set(env ${ZORVIA_TEST_ENV} "ZORVIA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
  if(ARG_E2E)
    set(labels e2e ${ARG_LABELS})
    list(FILTER env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
    list(APPEND env "QT_QPA_PLATFORM=xcb")
    # libxkbcommon-x11 strndup()s fixed-length atom names that carry no NUL,
    # which strict string checks report as an overflow inside the library.
    list(TRANSFORM env REPLACE ":strict_string_checks=1" "")
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 300)
  else()
    include(GoogleTest)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES LABELS "${labels}" TIMEOUT 120
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
    # gtest_discover_tests flattens PROPERTIES, so a list such as ENVIRONMENT
    # would reach the tests as its first entry only. Set it on the discovered
    # tests from a script that ctest runs after the discovery.
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_script}
      "if(DEFINED ${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
  endif()
endfunction()

# zorvia_bench(NAME SOURCES ... [LIBS ...])  a Google Benchmark program.
function(zorvia_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  zorvia_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
