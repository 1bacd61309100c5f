# Regenerates a committed table in a fresh temporary folder and compares the
# two byte for byte; a table that differs is left at OUTPUT to look at. Run
# by ctest (several runs at once never share a file):
#   cmake -DGENERATOR=... -DSOURCE=... -DCOMMITTED=... -DOUTPUT=... -DHINT=...
#         -P check_generated.cmake
foreach(var GENERATOR SOURCE COMMITTED OUTPUT HINT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_generated.cmake needs -D${var}=...")
  endif()
endforeach()

if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
  set(_tmp "$ENV{TMPDIR}")
else()
  set(_tmp /tmp)
endif()
execute_process(COMMAND mktemp -d "${_tmp}/pcd8544-generated.XXXXXX" OUTPUT_VARIABLE _dir
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a temporary folder under ${_tmp}")
endif()
get_filename_component(_name ${OUTPUT} NAME)
set(_fresh ${_dir}/${_name})

execute_process(COMMAND ${GENERATOR} ${SOURCE} ${_fresh} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE ${_dir})
  message(FATAL_ERROR "${GENERATOR} failed on ${SOURCE} (exit ${result})")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${_fresh} ${COMMITTED}
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(COPY_FILE ${_fresh} ${OUTPUT})
  file(REMOVE_RECURSE ${_dir})
  message(FATAL_ERROR "${COMMITTED} is out of date with ${SOURCE}.\n"
                      "Regenerate it with: ${HINT}\n"
                      "(fresh output for comparison: ${OUTPUT})")
endif()
file(REMOVE_RECURSE ${_dir})
