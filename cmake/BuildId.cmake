# Run at every build (cmake -P): the build id is a hash of every source file of the game and
# its platform, the build scripts, and the compiler with its flags, so two binaries share an id
# exactly when they were made from the same code in the same way. A replay carries the id of
# the build that recorded it and is refused by any other, which would play it differently.
# The header is rewritten only when the id changes, so an unchanged tree rebuilds nothing.
# In: SOURCE_DIR, OUTPUT, COMPILER (id and version), FLAGS (build type and flags).
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/platform/*.cpp" "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.txt"
  "${SOURCE_DIR}/game/*.cpp" "${SOURCE_DIR}/game/*.h" "${SOURCE_DIR}/game/*.txt"
  "${SOURCE_DIR}/cmake/*.cmake")
list(SORT sources)
set(digest "${COMPILER}|${FLAGS}")
foreach(f IN LISTS sources)
  file(SHA256 "${SOURCE_DIR}/${f}" h)
  string(APPEND digest "|${f}:${h}")
endforeach()
file(SHA256 "${SOURCE_DIR}/CMakeLists.txt" top)
string(SHA256 id "${digest}|${top}")
string(SUBSTRING "${id}" 0 16 id)
set(text "// Made by cmake/BuildId.cmake at build time.\n#pragma once\n#define ARMORFALL_BUILD_ID \"${id}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
