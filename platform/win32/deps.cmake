# Outside libraries behind the layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LHW32_DEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng zlib)
target_link_libraries(lhwin32 PRIVATE PkgConfig::LHW32_DEPS)
# The layer's tests compare text against FreeType directly: give them the same libraries
# (win32_tests is defined after this file is included, hence the deferred call).
function(lh_win32_test_deps)
  if(TARGET win32_tests)
    target_link_libraries(win32_tests PRIVATE PkgConfig::LHW32_DEPS)
  endif()
endfunction()
cmake_language(DEFER CALL lh_win32_test_deps)
