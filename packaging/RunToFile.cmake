# Runs a command and keeps what it prints in a file (a custom command cannot redirect portably).
#   cmake "-DCOMMAND=exe;arg;..." -DOUT=file -P RunToFile.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUT} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${COMMAND} failed (${code})")
endif()
