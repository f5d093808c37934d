# Run by CTest before testing: registers one test executable as a few CTest
# tests, each a GoogleTest shard of its cases. Starting a sanitized executable
# costs more than most of its cases, so a process per suite would spend most
# of the run starting up. TEST_FILTER, when set, limits the cases (and so the
# shards) to the matching suites.
set(filter_argument "")
if(TEST_FILTER)
  set(filter_argument "--gtest_filter=${TEST_FILTER}")
endif()
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests ${filter_argument}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${status}): ${listing}")
endif()

# Cases are the indented lines of the listing.
string(REGEX MATCHALL "\n  [^\n]+" cases "\n${listing}")
list(LENGTH cases case_count)
if(case_count EQUAL 0)
  return()
endif()

# Twice as many shards as cores, so one slow shard does not leave the others
# idle; no shard smaller than a handful of cases, where start-up would rule again.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR shard_count "(${case_count} + 9) / 10")
math(EXPR most_shards "2 * ${cores}")
if(shard_count GREATER most_shards)
  set(shard_count ${most_shards})
endif()

math(EXPR last_shard "${shard_count} - 1")
foreach(index RANGE ${last_shard})
  set(name "${TEST_PREFIX}shard${index}of${shard_count}")
  add_test("${name}" "${TEST_EXECUTABLE}" ${filter_argument})
  set_tests_properties("${name}" PROPERTIES
    ENVIRONMENT "${TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shard_count};GTEST_SHARD_INDEX=${index}"
    TIMEOUT 900)
endforeach()
