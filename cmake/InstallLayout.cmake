# Where `cmake --install` puts the game, the way Debian lays out games: executables in
# <prefix>/games, data in <prefix>/share/games/armorfall. The game finds its data from its own
# executable's folder (ARMORFALL_INSTALLED_ASSETS, compiled into af_app), so the installed tree
# can move as a whole and never needs the source tree. packaging/CMakeLists.txt has the rules.
set(ARMORFALL_INSTALL_BINDIR "games" CACHE STRING "Executables, relative to the install prefix")
set(ARMORFALL_INSTALL_DATADIR "share/games/armorfall" CACHE STRING "The game's data, relative to the install prefix")
foreach(dir ARMORFALL_INSTALL_BINDIR ARMORFALL_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, got ${${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH ARMORFALL_INSTALLED_ASSETS "/${ARMORFALL_INSTALL_BINDIR}" "/${ARMORFALL_INSTALL_DATADIR}/assets")
