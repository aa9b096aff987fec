# Runs at install time, for the files that name installed paths: the desktop entry and the
# relay's service name the executables' folder, and the service its configuration file, for the
# prefix actually installed to (`cmake --install --prefix P`, or CPack's /usr). With the prefix
# /usr the configuration goes to /etc, as Debian has it; elsewhere to <prefix>/etc.
# Set before it by install(CODE): AF_WHAT (desktop or relay), AF_SOURCE_DIR, AF_STAGE_DIR,
# AF_BINDIR_REL and, for the relay, AF_RELAY_CONF (the generated relay.conf).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(AF_SYSCONFDIR /etc)
else()
  set(AF_SYSCONFDIR "${CMAKE_INSTALL_PREFIX}/etc")
endif()
set(AF_BINDIR "${CMAKE_INSTALL_PREFIX}/${AF_BINDIR_REL}")

if(AF_WHAT STREQUAL "desktop")
  configure_file(${AF_SOURCE_DIR}/desktop/com.armorfall.game.desktop.in ${AF_STAGE_DIR}/com.armorfall.game.desktop @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
       FILES ${AF_STAGE_DIR}/com.armorfall.game.desktop)
elseif(AF_WHAT STREQUAL "relay")
  configure_file(${AF_SOURCE_DIR}/systemd/armorfall-relay.service.in ${AF_STAGE_DIR}/armorfall-relay.service @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
       FILES ${AF_STAGE_DIR}/armorfall-relay.service)
  file(INSTALL DESTINATION "${AF_SYSCONFDIR}/armorfall" TYPE FILE FILES ${AF_RELAY_CONF})
else()
  message(FATAL_ERROR "InstallConfigured.cmake: AF_WHAT is '${AF_WHAT}'")
endif()
