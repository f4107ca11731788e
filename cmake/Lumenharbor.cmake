find_package(Threads REQUIRED)
# Common build rules of the suite.
#
# Everything that ships lands in ${LH_DIST} (build/dist): the host program, the
# shared libraries, module libraries (.mll), plug-ins (.fll) and data files.
# Libraries find each other through $ORIGIN run paths.

set(LH_DIST ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${LH_DIST})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

add_compile_options(-Wall -Wextra)
# GCC 12 reports -Wrestrict for plain std::string concatenation at -O2/-O3
# (a known false positive of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(LH_WERROR)
  add_compile_options(-Werror)
endif()
if(LH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Shared libraries must resolve every symbol at link time, as a DLL does.
if(NOT LH_SANITIZE)
  add_link_options(-Wl,--no-undefined)
endif()

# lh_dist(<target> [SUFFIX <.mll|.fll|.dll|...>] [PREFIX <p>] [SUBDIR <dir>])
# Puts a library or program into the dist tree with an $ORIGIN run path.
function(lh_dist target)
  cmake_parse_arguments(A "" "SUFFIX;PREFIX;SUBDIR" "" ${ARGN})
  set(out ${LH_DIST})
  if(A_SUBDIR)
    set(out ${LH_DIST}/${A_SUBDIR})
  endif()
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${out}
    RUNTIME_OUTPUT_DIRECTORY ${out}
    BUILD_RPATH "$ORIGIN;${LH_DIST}"
    INSTALL_RPATH "$ORIGIN")
  if(DEFINED A_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX "${A_SUFFIX}")
  endif()
  # `PREFIX ""` arrives as a keyword without a value.
  if(DEFINED A_PREFIX OR "PREFIX" IN_LIST A_KEYWORDS_MISSING_VALUES)
    set_target_properties(${target} PROPERTIES PREFIX "${A_PREFIX}")
  endif()
endfunction()

# lh_test(<name> SOURCES <files...> LIBS <targets...> [PROCESSORS <n>] [TIMEOUT <s>])
# One GoogleTest binary; its cases become CTest tests, discovered when CTest runs.
# PROCESSORS is how many of CTest's parallel slots each case takes; TIMEOUT
# how many seconds a case may run (280 unless given). The limit only ends a
# case that hangs: under sanitizers on a loaded machine a case that starts X
# servers or moves whole photos can take minutes.
# The binary links lh_testmain, which points drives, special folders, the
# registry and the temp folder at a fresh sandbox before any case runs.
function(lh_test name)
  if(NOT LH_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "PROCESSORS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_PROCESSORS)
    set(A_PROCESSORS 1)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 280)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} lh_testmain GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${LH_DIST};${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${A_TIMEOUT} PROCESSORS ${A_PROCESSORS}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

# lh_program_test(<name> SOURCES <files...> [LIBS <targets...>] [NEEDS <targets...>])
# A test that starts the built program as a person would: it links the program
# tests' helpers (starting, waiting, PNG files, the X screen), sees the host's
# headers, and is built after the program, the browser and the modules in NEEDS.
function(lh_program_test name)
  if(NOT LH_TESTS)
    return()
  endif()
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;NEEDS" ${ARGN})
  find_package(PNG REQUIRED)
  find_package(X11 REQUIRED)
  set(helpers ${CMAKE_SOURCE_DIR}/host/program/tests)
  lh_test(${name}
    SOURCES ${P_SOURCES} ${helpers}/ProgramRun.cpp ${helpers}/XScreen.cpp
    LIBS lh_xvfb_testing lhwin32 PNG::PNG X11::X11 ${P_LIBS}
    # The program, its modules and often an X server run for each case: two
    # slots, so that a full parallel run leaves them the time their waits expect.
    # Scenarios that start the program several times take more than two
    # minutes on a loaded machine.
    PROCESSORS 2 TIMEOUT 280)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/program ${helpers})
  add_dependencies(${name} lumenharbor lumenharbor_set Browser LhRes browser_skin Commons default_skin ${P_NEEDS})
  target_compile_definitions(${name} PRIVATE
    LH_LUMENHARBOR="$<TARGET_FILE:lumenharbor>" LH_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endfunction()

