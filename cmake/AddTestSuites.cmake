# Run by CTest before testing: lists the GoogleTest suites of one executable
# and registers one CTest test per suite. One process per suite instead of one
# per case keeps the start-up cost of a sanitized executable off every case.
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${status}): ${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot; cases are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${TEST_PREFIX}${suite}" "${TEST_EXECUTABLE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${TEST_PREFIX}${suite}" PROPERTIES ENVIRONMENT "${TEST_ENVIRONMENT}" TIMEOUT 900)
  endif()
endforeach()
