# Writes a help2man include file with a COMMANDS section: the --help of each of armorfall's
# commands as it prints it, so the man page says what the binary says.
#   cmake -DEXE=bin/armorfall -DOUT=commands.h2m -P CommandsSection.cmake
set(commands "sim" "play" "replay" "lab" "lab report" "profile show" "profile clear")
set(text "[COMMANDS]\n")
foreach(command IN LISTS commands)
  separate_arguments(args UNIX_COMMAND "${command} --help")
  execute_process(COMMAND ${EXE} ${args} OUTPUT_VARIABLE help RESULT_VARIABLE code)
  if(NOT code EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${EXE} ${command} --help failed (${code})")
  endif()
  # roff: a backslash is \e, a line starting with . or ' would be a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(APPEND text ".SS \"armorfall ${command}\"\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUT} "${text}")
