# The program the process tests start, beside the test binary, and the seed
# corpus the clipboard tests replay.
if(NOT TARGET win32_tests)
  return()
endif()
add_executable(lh_test_child ${CMAKE_CURRENT_LIST_DIR}/child.cpp)
target_link_libraries(lh_test_child PRIVATE lhwin32)
set_target_properties(lh_test_child PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
  BUILD_RPATH "${LH_DIST};${CMAKE_BINARY_DIR}/tests")
add_dependencies(win32_tests lh_test_child)

# The clipboard fuzz targets' seed corpus, replayed by the clipboard tests.
target_sources(win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/clipboard/fuzz_entries.cpp)
target_include_directories(win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/clipboard)
target_compile_definitions(win32_tests PRIVATE LH_CLIPBOARD_CORPUS="${CMAKE_SOURCE_DIR}/fuzz/clipboard/corpus")
