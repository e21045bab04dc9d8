# Shared build rules: warnings, sanitizers, and the helpers every folder uses.

# A class with virtual functions gets a virtual destructor, and a derived
# class does not hide a base's virtual function behind an overload. A name
# does not hide another of an outer scope (a parameter the member it sets, a
# local a local), and a cast says which conversion it makes. Qt's, GoogleTest's
# and the system's headers come in as system includes and are not checked.
set(ZORVIA_WARNINGS -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow -Wold-style-cast -Werror)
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
else()
  # Hardened as Debian builds its packages (dpkg-buildflags): the add-in
  # runs inside another program and the programs read outside files. A
  # stack protector on functions with arrays, format strings checked, and
  # the relocations read-only once the program has started (all symbols
  # bound at load). Copies into buffers of known size are checked where the
  # code is optimised (glibc checks only then; a build type of None is
  # optimised when its own flags say so). The sanitizer build does without:
  # AddressSanitizer replaces those checks and does not go with them.
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  set(zorvia_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  if(CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-3sg]|fast)?( |$)")
    set(zorvia_optimised 1)
  endif()
  add_compile_options("$<${zorvia_optimised}:-U_FORTIFY_SOURCE>" "$<${zorvia_optimised}:-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# An optimised build compiles its tests and benchmarks optimised too, unless
# told not to: a build kept for the programs' warnings at -O2 and for their
# shows compiles the tests only for their warnings, which costs half as much
# unoptimised. (glibc's checked copies need the optimiser, so they go too.)
option(ZORVIA_OPTIMISE_TESTS "Compile the tests and benchmarks as the build type says (OFF: unoptimised)" ON)
function(zorvia_test_code target)
  if(NOT ZORVIA_OPTIMISE_TESTS)
    target_compile_options(${target} PRIVATE -O0 -U_FORTIFY_SOURCE)
  endif()
endfunction()

# Applies our own compile rules to a target of ours (never to imported ones).
# Every include names its folder from the top of the tree
# ("platform/forms/form.h"), so one include root serves all targets; which
# folder may include which, and that a target links the library of each
# header it includes, the layering test checks (tests/layering).
function(zorvia_target_defaults target)
  target_compile_options(${target} PRIVATE ${ZORVIA_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ZORVIA_OWN_TARGETS ${target})
endfunction()

# Precompiled headers (clang): Qt's, the standard library's and, for the
# tests, GoogleTest's headers are compiled once for all targets that share
# their flags, not once per file. Only a build whose other tree compiles
# every file without them should use it (scripts/test-all): there a file
# that forgets an include still fails.
option(ZORVIA_PCH "Share precompiled system headers among the targets (clang)" OFF)
set(ZORVIA_PCH_HEADERS <QtWidgets> <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
                       <optional> <string> <string_view> <vector>)
set(ZORVIA_PCH_TEST_HEADERS ${ZORVIA_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# The target that compiles the headers for one family, tests or programs.
# Qt asks every target that links it to compile position-independent code
# (-fPIC after CMake's own -fPIE for an executable), and libraries are
# compiled so anyway: one kind of code for all that share the headers.
function(zorvia_pch_provider family out)
  set(name zorvia_pch_${family})
  if(NOT TARGET ${name})
    set(source ${CMAKE_BINARY_DIR}/zorvia_pch/${name}.cpp)
    file(WRITE ${source} "namespace {}\n")
    add_library(${name} STATIC ${source})
    # Without the headers' times in it, a compiler cache can keep the
    # objects compiled with it.
    target_compile_options(${name} PRIVATE ${ZORVIA_WARNINGS} "SHELL:-Xclang -fno-pch-timestamp")
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    if(family STREQUAL "test")
      target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${name} PRIVATE ${ZORVIA_PCH_TEST_HEADERS})
    else()
      target_precompile_headers(${name} PRIVATE ${ZORVIA_PCH_HEADERS})
    endif()
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Whether `target` links Qt, directly or through a library of ours.
function(zorvia_links_qt target out)
  set(found FALSE)
  set(seen)
  set(queue ${target})
  while(queue AND NOT found)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::")
      set(found TRUE)
      break()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(links ${item} LINK_LIBRARIES)
    if(links)
      list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Once every folder has added its targets: each of ours whose compiles share
# a family's flags reuses that family's headers. A target without Qt, of
# another optimisation level, or a module compiles as it would without.
function(zorvia_share_pch)
  get_property(targets GLOBAL PROPERTY ZORVIA_OWN_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options MATCHES "(^|;)-O[0-9sg]|fsanitize=fuzzer|visibility")
      continue()
    endif()
    # Qt's headers tag each object with the Qt version it was built for,
    # which only a program that links Qt resolves.
    zorvia_links_qt(${target} with_qt)
    if(NOT with_qt)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(family program)
    if(links MATCHES "GTest::|zorvia_test_main|benchmark")
      set(family test)
    endif()
    zorvia_pch_provider(${family} provider)
    target_precompile_headers(${target} REUSE_FROM ${provider})
  endforeach()
endfunction()
if(ZORVIA_PCH)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zorvia_share_pch)
endif()

# The libraries that parse outside input, which the fuzz targets drive
# (tests/fuzz). Under the sanitizers they are optimised a little, as the
# sanitizers advise: their tests read hostile files as heavy as the readers
# accept (millions of shared strings, the longest name lists), which
# unoptimised take twice as long.
set(ZORVIA_PARSER_LIBRARIES platform_profile platform_convert platform_xml platform_spreadsheet host_documents
                            zorvia_reg_args)

# zorvia_library(NAME SOURCES ... [LIBS ...])  a static library of ours.
function(zorvia_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zorvia_target_defaults(${name})
  if(ZORVIA_SANITIZE AND name IN_LIST ZORVIA_PARSER_LIBRARIES)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# zorvia_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [E2E] [SHARDS N] [TIMEOUT S])
# One GoogleTest program, run by ctest as one entry: a process of its own for
# each test case would pay the start of the program, its sanitizers and Qt a
# thousand times over. A long program runs as SHARDS entries side by side
# (NAME/1ofN ...), split by GoogleTest's own sharding, so each case still runs
# exactly once. ctest --output-on-failure shows the program's whole output
# (some 30 kB at most): a failed case by name, and the case under way when
# a program crashes or runs out of time. TIMEOUT (s) covers all the cases of
# one entry.
# To run single cases: the program with --gtest_filter, e.g.
#   build-asan/tests-bin/test_common --gtest_filter='IniTest.*'
# E2E tests run under a private X server (scripts/with-xvfb) and carry the label e2e.
# The tests have no session bus, and say so: without an address, the sound
# library's D-Bus client would fork to start a bus from the sound thread,
# and under AddressSanitizer such a child can deadlock before it execs,
# leaving the program waiting on it.
set(ZORVIA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  # intercept_tls_get_addr=0: the leak checker's tracer of the sanitizer
  # runtimes here (clang 14, GCC 12) takes some dynamic TLS blocks (those a
  # loaded library's threads get) for an old glibc's layout, reads a size
  # from the words before the block and dies scanning it ("Tracer caught
  # signal 11"), failing a program that leaked nothing at its exit.
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0:suppressions=${CMAKE_SOURCE_DIR}/tests/asan.supp"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "ZORVIA_SOUND_OUTPUT=silent"
  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zorvia-no-session-bus"
  # The programs' logs stay in the build tree, not in the user's own.
  "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-output/state")

# The environment of the tests on a real X server: xcb, and no strict string
# checks, as libxkbcommon-x11 strndup()s fixed-length atom names that carry no
# NUL, which strict string checks report as an overflow inside the library.
set(ZORVIA_E2E_ENV ${ZORVIA_TEST_ENV})
list(FILTER ZORVIA_E2E_ENV EXCLUDE REGEX "^QT_QPA_PLATFORM=")
list(TRANSFORM ZORVIA_E2E_ENV REPLACE ":strict_string_checks=1" "")
list(APPEND ZORVIA_E2E_ENV "QT_QPA_PLATFORM=xcb")

function(zorvia_test name)
  cmake_parse_arguments(ARG "E2E" "SHARDS;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorvia_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  zorvia_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zorvia_test_main GTest::gtest GTest::gmock)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  # The longest entry takes some 40 s on a loaded machine.
  set(timeout 300)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  if(ARG_E2E)
    set(labels e2e ${ARG_LABELS})
    set(env ${ZORVIA_E2E_ENV})
    set(command ${CMAKE_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}>)
  else()
    set(labels unit ${ARG_LABELS})
    set(env ${ZORVIA_TEST_ENV})
    set(command $<TARGET_FILE:${name}>)
  endif()
  list(APPEND env "ZORVIA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT ${timeout})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name}/${number}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# zorvia_bench(NAME SOURCES ... [LIBS ...])  a Google Benchmark program.
function(zorvia_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  zorvia_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  zorvia_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
