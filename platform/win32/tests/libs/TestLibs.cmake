# Libraries the module and resource tests load, link and copy around. They
# land beside the test binary (its application folder) under the file names
# a test asks for; Outer and Inner sit together in a plug-in folder.
if(NOT TARGET win32_tests)
  return()
endif()

set(LH_TESTLIBS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LH_TESTS_OUT ${CMAKE_BINARY_DIR}/tests)

add_library(lh_test_recorder SHARED ${LH_TESTLIBS_DIR}/recorder.cpp)
set_target_properties(lh_test_recorder PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LH_TESTS_OUT})
target_include_directories(lh_test_recorder PUBLIC ${LH_TESTLIBS_DIR})

# lh_test_library(<target> <file name> <subfolder or "."> <sources...>)
function(lh_test_library target fileName subdir)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE lhwin32 lh_test_recorder)
  get_filename_component(stem ${fileName} NAME_WE)
  get_filename_component(ext ${fileName} LAST_EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${ext} NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${LH_TESTS_OUT}/${subdir}
    BUILD_RPATH "${LH_DIST};${LH_TESTS_OUT}")
  add_dependencies(win32_tests ${target})
endfunction()

lh_test_library(lh_testlib_testmod TestMod.mll . ${LH_TESTLIBS_DIR}/testmod.cpp)
lh_resources(lh_testlib_testmod ${LH_TESTLIBS_DIR}/testmod.lhres)
lh_test_library(lh_testlib_refuse Refuse.dll . ${LH_TESTLIBS_DIR}/refuse.cpp)
lh_test_library(lh_testlib_plain Plain.dll . ${LH_TESTLIBS_DIR}/plain.cpp)
lh_test_library(lh_testlib_outer Outer.dll plugins ${LH_TESTLIBS_DIR}/outer.cpp)
lh_test_library(lh_testlib_inner Inner.dll plugins ${LH_TESTLIBS_DIR}/inner.cpp)

# Linked into the test binary, as the suite's own libraries are.
add_library(lh_test_linked SHARED ${LH_TESTLIBS_DIR}/linked.cpp)
target_link_libraries(lh_test_linked PRIVATE lhwin32)
target_include_directories(lh_test_linked PUBLIC ${LH_TESTLIBS_DIR})
set_target_properties(lh_test_linked PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LH_TESTS_OUT})
lh_resources(lh_test_linked ${LH_TESTLIBS_DIR}/linked.lhres)

target_link_libraries(win32_tests PRIVATE lh_test_recorder lh_test_linked)
lh_resources(win32_tests ${LH_TESTLIBS_DIR}/host.lhres)
target_sources(win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/kernel/resource_format.cpp)
# The resource tests run the compiler on files they write.
add_dependencies(win32_tests lh_rescomp)
target_compile_definitions(win32_tests PRIVATE LH_RESCOMP_PATH="$<TARGET_FILE:lh_rescomp>")

# An in-process COM server whose objects are copy hooks (com_server_test.cpp).
lh_test_library(lh_testlib_comserver ComServer.dll . ${LH_TESTLIBS_DIR}/comserver.cpp)
