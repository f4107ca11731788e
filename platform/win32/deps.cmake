# Outside libraries behind the layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LHW32_DEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng zlib)
target_link_libraries(lhwin32 PRIVATE PkgConfig::LHW32_DEPS)
