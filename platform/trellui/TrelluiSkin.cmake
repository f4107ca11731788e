# trellui_skin(<target> LAYOUT <file.ui> IMAGE_DIR <folder> OUT_LAYOUT <path> OUT_IMAGES <path> [DEPENDS ...])
# Checks a skin layout with the skin compiler (well-formed, names unique in each
# screen, every image it names present and readable in IMAGE_DIR), packs the
# images it names into the image file and copies the layout beside it. A broken
# skin fails the build.
function(trellui_skin target)
  cmake_parse_arguments(A "" "LAYOUT;IMAGE_DIR;OUT_LAYOUT;OUT_IMAGES" "DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${A_OUT_LAYOUT} ${A_OUT_IMAGES}
    COMMAND trlskinc --layout ${A_LAYOUT} --images ${A_IMAGE_DIR} --ufzpack $<TARGET_FILE:ufzpack>
      --out-layout ${A_OUT_LAYOUT} --out-images ${A_OUT_IMAGES}
    DEPENDS trlskinc ufzpack ${A_LAYOUT} ${A_DEPENDS}
    COMMENT "Compiling skin ${A_LAYOUT}")
  add_custom_target(${target} ALL DEPENDS ${A_OUT_LAYOUT} ${A_OUT_IMAGES})
endfunction()
