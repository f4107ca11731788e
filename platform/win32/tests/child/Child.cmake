# The program the process tests start, beside the test binary.
if(NOT TARGET win32_tests)
  return()
endif()
add_executable(lh_test_child ${CMAKE_CURRENT_LIST_DIR}/child.cpp)
target_link_libraries(lh_test_child PRIVATE lhwin32)
set_target_properties(lh_test_child PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
  BUILD_RPATH "${LH_DIST};${CMAKE_BINARY_DIR}/tests")
add_dependencies(win32_tests lh_test_child)
