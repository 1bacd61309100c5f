# Regenerates a committed table into the build tree and compares the two byte
# for byte. Run by ctest:
#   cmake -DGENERATOR=... -DSOURCE=... -DCOMMITTED=... -DOUTPUT=... -DHINT=...
#         -P check_generated.cmake
foreach(var GENERATOR SOURCE COMMITTED OUTPUT HINT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_generated.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${GENERATOR} ${SOURCE} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed on ${SOURCE} (exit ${result})")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is out of date with ${SOURCE}.\n"
                      "Regenerate it with: ${HINT}\n"
                      "(fresh output for comparison: ${OUTPUT})")
endif()
