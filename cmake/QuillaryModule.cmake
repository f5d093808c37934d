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
  # CTest lists the suites when it runs (cmake/AddTestSuites.cmake).
  # One OpenMP thread per test process: Tesseract's worker threads otherwise
  # spin against each other when ctest runs tests side by side.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${NAME}Tests_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_EXECUTABLE [==[$<TARGET_FILE:${NAME}Tests>]==])
set(TEST_PREFIX [==[${NAME}.]==])
set(TEST_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;OMP_THREAD_LIMIT=1]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/AddTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
