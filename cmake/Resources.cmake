# Resources compiled into libraries and programs (docs/platform-resources.md).
#
# lh_resources(<target> <file.lhres>)
# Compiles the resource file with lh_rescomp into a C++ source of the target
# that defines the exported block `lh_resource_directory`. A program also puts
# the symbol in its dynamic symbol table, so the layer finds it there too.
# Call it in the CMakeLists.txt that creates the target (generated sources are
# only seen by targets of the same directory).

add_executable(lh_rescomp
  ${CMAKE_SOURCE_DIR}/tools/rescomp/rescomp.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/src/kernel/resource_format.cpp)
target_link_libraries(lh_rescomp PRIVATE lhwin32_internal)
set_target_properties(lh_rescomp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

function(lh_resources target file)
  get_filename_component(input ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND lh_rescomp ${input} ${output} ${output}.d
    DEPENDS lh_rescomp ${input}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=lh_resource_directory")
  endif()
endfunction()
