# With MORVEK_PCH (make test turns it on) the standard headers the sources use most, and GoogleTest,
# are parsed once for the libraries and once for the test binaries instead of once per source: that
# parsing is about half of a compile. Off by default, so a compiler cache keeps its entries elsewhere.
# <chrono> stays out: it cannot be compiled to the GBK execution charset.
option(MORVEK_PCH "Precompile the common standard and test headers" OFF)
set(MORVEK_PCH_HEADERS
    algorithm array atomic condition_variable cstdint cstdio cstdlib cstring deque filesystem fstream
    functional map memory mutex optional stdexcept string string_view thread utility vector)
# morvek_precompile(<target> [TESTS] [OWN]): the headers above, and GoogleTest with TESTS.
# Targets of a kind share one precompiled header: each is 80-120 MB, so one per target took
# nearly 2 GB of the build's disk and as many compiles. GCC uses a precompiled header only where
# every macro defined when it was made is defined alike and the position-independence matches, so
# a bare object library of the kind makes it with nothing but what all of them have: _REENTRANT,
# which every target gets (SDL's flags reach all of them through the platform library), and for
# the tests GoogleTest's own definitions and an executable's -fPIE. A target whose flags change
# what the standard headers see (a feature macro such as _XOPEN_SOURCE) passes OWN and makes its
# own; one that cannot use the shared header fails its build (-Winvalid-pch is an error).
function(morvek_precompile target)
  if(NOT MORVEK_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS;OWN" "" "" ${ARGN})
  # C++ only: the C sources (the LZMA decoder) get no precompiled header.
  set(headers)
  set(names ${MORVEK_PCH_HEADERS})
  if(ARG_TESTS)
    list(APPEND names gtest/gtest.h gmock/gmock.h)
  endif()
  foreach(header IN LISTS names)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
  if(ARG_OWN)
    target_precompile_headers(${target} PRIVATE ${headers})
    return()
  endif()
  set(maker morvek_pch_libraries)
  if(ARG_TESTS)
    set(maker morvek_pch_tests)
  endif()
  if(NOT TARGET ${maker})
    set(source ${CMAKE_BINARY_DIR}/${maker}.cpp)
    file(WRITE ${source} "")
    add_library(${maker} OBJECT ${source})
    target_compile_definitions(${maker} PRIVATE _REENTRANT)
    target_precompile_headers(${maker} PRIVATE ${headers})
    if(ARG_TESTS)
      target_link_libraries(${maker} PRIVATE GTest::gtest GTest::gmock)
      set_target_properties(${maker} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${maker} PRIVATE -fPIE)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${maker})
endfunction()

# With MORVEK_UNITY (make test turns it on) the libraries and test binaries compile as unity
# batches: MORVEK_UNITY_BATCH sources are included into one translation unit, so the inline and
# template functions they share are parsed, instantiated and generated once per batch instead of
# once per source (most of a sanitized -O0 compile). Off elsewhere, so `make run`, the benchmarks
# and the fuzz build keep one translation unit per source and a missing include still shows.
option(MORVEK_UNITY "Compile libraries and test binaries in unity batches (make test)" OFF)
set(MORVEK_UNITY_BATCH 16 CACHE STRING "Sources per unity batch with MORVEK_UNITY")
# The targets whose sources share no file-local name (helpers, constants, types of the anonymous
# namespace, macros left defined): only they are batched. A target joins once its sources' local
# names are unique or shared from a header.
set(MORVEK_UNITY_TARGETS
    morvek_foundation morvek_sprites morvek_replay morvek_table morvek_foundation_tests morvek_lobby_tests morvek_net_tests
    morvek_platform_tests morvek_replay_tests morvek_soundlib_tests morvek_sprites_tests morvek_table_tests
    morvek_tools_tests)
function(morvek_unity target)
  if(MORVEK_UNITY AND target IN_LIST MORVEK_UNITY_TARGETS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MORVEK_UNITY_BATCH})
    # GCC warns of a class whose member uses a type of the anonymous namespace when the class is not
    # defined in the main file, because in a header it would differ in every includer; in a batch
    # every source is an include, so the warning would stand on every such class of a source.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# morvek_library(<folder> [DEPENDS <lower folders>...])
# Builds the static library morvek_<folder> from every .cpp of the calling folder but main.cpp.
function(morvek_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(target morvek_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC Threads::Threads)
    morvek_precompile(${target})
    morvek_unity(${target})
    foreach(dep IN LISTS ARG_DEPENDS)
      target_link_libraries(${target} PUBLIC morvek_${dep})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    foreach(dep IN LISTS ARG_DEPENDS)
      target_link_libraries(${target} INTERFACE morvek_${dep})
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY MORVEK_LIBRARIES ${target})
endfunction()

# morvek_tests(<folder> <sources>... [LIBS <extra libraries>...] [OWN_PCH])
# Builds morvek_<folder>_tests, linked with morvek_<folder>, GoogleTest and GoogleMock; OWN_PCH as
# OWN of morvek_precompile.
function(morvek_tests folder)
  cmake_parse_arguments(ARG "OWN_PCH" "" "LIBS" ${ARGN})
  if(NOT ARG_UNPARSED_ARGUMENTS)
    return()
  endif()
  set(target morvek_${folder}_tests)
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  if(TARGET morvek_${folder})
    target_link_libraries(${target} PRIVATE morvek_${folder})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  if(ARG_OWN_PCH)
    morvek_precompile(${target} TESTS OWN)
  else()
    morvek_precompile(${target} TESTS)
  endif()
  morvek_unity(${target})
  target_compile_definitions(${target} PRIVATE MORVEK_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # The stand-in asset set the build generates, for tests that load screens against it
  # (tests/support/StandInSet.h).
  if(TARGET standin-assets)
    target_compile_definitions(${target} PRIVATE MORVEK_STANDIN_FOLDER="${MORVEK_STANDIN_FOLDER}/")
    add_dependencies(${target} standin-assets)
  endif()
  morvek_suite_tests(${target})
endfunction()

# morvek_suite_tests(<test binary>): one CTest test per test suite of the binary, found after each
# link (cmake/SuiteTests.cmake). Each test of a suite keeps its own bound inside the binary
# (kHungTestSeconds); the suite's CTest limit only catches a binary that stops answering at all.
set(MORVEK_SUITE_TIMEOUT 1800)
function(morvek_suite_tests target)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  # Suites are named after their binary's folder (net/ChatCleaning): two binaries may share a suite name.
  string(REGEX REPLACE "^morvek_(.*)_tests$" "\\1" prefix ${target})
  add_custom_command(
    TARGET ${target} POST_BUILD BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D CTEST_FILE=${ctest_file}
            -D TEST_TIMEOUT=${MORVEK_SUITE_TIMEOUT} -D TEST_PREFIX=${prefix}/ -P ${CMAKE_SOURCE_DIR}/cmake/SuiteTests.cmake
    VERBATIM)
  # Before the first build the list does not exist yet: CTest then reports the binary as not built.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [==[${ctest_file}]==])\n  include([==[${ctest_file}]==])\nelse()\n"
       "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# morvek_benchmark(<name> <sources>... [LIBS <libraries>...]) -> bin/bench_<name>
function(morvek_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY MORVEK_BENCHMARKS bench_${name})
endfunction()
