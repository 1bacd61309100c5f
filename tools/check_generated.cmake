# Regenerates a generated file into the build tree and compares it with the
# committed copy. Run from the repository root:
#   cmake -DGENERATOR=gen -DSOURCE=src -DCOMMITTED=file -DFRESH=build/file \
#         -DUPDATE_TARGET=target -P check_generated.cmake
# The generator is called as: GENERATOR SOURCE FRESH
execute_process(COMMAND ${GENERATOR} ${SOURCE} ${FRESH} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} ${SOURCE} failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${FRESH} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${SOURCE} gives; regenerate it "
                      "(cmake --build build/default --target ${UPDATE_TARGET}) and commit both")
endif()
