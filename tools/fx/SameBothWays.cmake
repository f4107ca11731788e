# Runs each per-pixel effect on a JPEG a band at a time and with the picture
# held whole, and fails unless the two files are the same byte for byte.
# -DFX=<fx program> -DSOURCE=<any picture> -DWORK=<scratch folder>
file(MAKE_DIRECTORY ${WORK})
# The source as a JPEG through the plain route (code 7 twice gives it back).
execute_process(COMMAND ${FX} --whole 7 ${SOURCE} ${WORK}/negative.bmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fx could not read ${SOURCE}")
endif()
execute_process(COMMAND ${FX} --whole 7 ${WORK}/negative.bmp ${WORK}/in.jpg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fx could not write ${WORK}/in.jpg")
endif()
foreach(args "7" "16" "17" "2;20;80" "2;50;50" "2;100;0")
  string(REPLACE ";" "_" tag "${args}")
  set(code_and_sliders ${args})
  list(POP_FRONT code_and_sliders code)
  execute_process(COMMAND ${FX} ${code} ${WORK}/in.jpg ${WORK}/bands_${tag}.jpg ${code_and_sliders} RESULT_VARIABLE rc1)
  execute_process(COMMAND ${FX} --whole ${code} ${WORK}/in.jpg ${WORK}/whole_${tag}.jpg ${code_and_sliders} RESULT_VARIABLE rc2)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "fx ${args} failed (${rc1}, ${rc2})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/bands_${tag}.jpg ${WORK}/whole_${tag}.jpg
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "fx ${args}: a band at a time differs from the whole picture")
  endif()
endforeach()
