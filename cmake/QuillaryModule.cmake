# A module is one library target built from every source under its folder.
# New files are picked up at the next configure (CONFIGURE_DEPENDS), so adding
# a file never means editing a list.
function(quillary_module NAME)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  add_library(${NAME} STATIC ${sources})
  target_include_directories(${NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# One GoogleTest executable per module: every test source under tests/<NAME>/.
function(quillary_test_suite NAME)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${NAME}/*.cpp")
  add_executable(${NAME}Tests ${sources})
  target_link_libraries(${NAME}Tests PRIVATE ${NAME} ${ARG_LIBS} TestSupport GTest::gmock)
  quillary_test_shards(${NAME}Tests ${NAME})
endfunction()

# Registers a GoogleTest executable with CTest as shards of its cases, listed
# when CTest runs (cmake/AddTestShards.cmake); FILTER limits the cases.
# One OpenMP thread per test process: Tesseract's worker threads otherwise
# spin against each other when ctest runs tests side by side.
function(quillary_test_shards TARGET PREFIX)
  cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_shards.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_EXECUTABLE [==[$<TARGET_FILE:${TARGET}>]==])
set(TEST_PREFIX [==[${PREFIX}.]==])
set(TEST_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;OMP_THREAD_LIMIT=1]==])
set(TEST_FILTER [==[${ARG_FILTER}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/AddTestShards.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
