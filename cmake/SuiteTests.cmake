# Run at build time (cmake -P) after a test binary links: lists its tests and writes one CTest test
# per test suite, which runs the suite's tests in one process. A process per test cost most of the
# suite's time in start-up and the leak check at exit, and every binary passes whole and in any
# order (tests/support/ProcessState.h checks that no test leaves process-wide state behind).
#   -D TEST_EXECUTABLE=<binary> -D TEST_WORKING_DIR=<folder> -D CTEST_FILE=<file to write>
#   -D TEST_TIMEOUT=<seconds a suite may take>
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
set(suite "")
# CTest starts the costlier tests first; without timings from an earlier run (a clean CI build has
# none) a suite's number of tests stands in for its cost, so the big suites do not start last.
macro(add_suite)
  if(suite)
    string(APPEND script
           "add_test([==[${TEST_PREFIX}${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${TEST_PREFIX}${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
           " TIMEOUT ${TEST_TIMEOUT} COST ${tests})\n")
    math(EXPR count "${count} + 1")
  endif()
endmacro()
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with its dot, before an optional
  # "  # TypeParam = ..." comment; test lines are indented; gtest_main's banner has no dot.
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    add_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(tests 0)
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR tests "${tests} + 1")
  endif()
endforeach()
add_suite()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
