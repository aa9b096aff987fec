# The two Debian packages, one per install component, built by `cpack` from this build (scripts/package):
#   armorfall        the game: executable, data, man page, desktop entry, metainfo, icons
#   armorfall-relay  the relay: executable, man page, systemd unit, /etc/armorfall/relay.conf
# dpkg-shlibdeps declares each package's shared-library dependencies from its binaries, so the
# relay depends on no window library because it links none. What the game loads at run time
# without linking it (the GL and EGL drivers, the font) is declared by hand.
set(ARMORFALL_PACKAGE_MAINTAINER "Armorfall team <team@armorfall.invalid>" CACHE STRING
    "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME armorfall)
set(CPACK_PACKAGE_VENDOR "Armorfall team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ARMORFALL_PACKAGE_MAINTAINER}")
# Installed with DESTDIR and the package's own prefix, so that the install-time files name
# /usr/games and /etc/armorfall whatever prefix this build was configured with.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Its scratch folder in the build tree too, wherever cpack is started from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL game relay)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENT_GAME_DISPLAY_NAME "Armorfall")
set(CPACK_COMPONENT_GAME_DESCRIPTION "third-person WWII tank-battle game
A campaign of missions and battlefield skirmishes against computer tanks,
with a garage and daily rewards, drawn in a low-poly, flat-shaded style.
Plays in a window with keyboard and mouse, gamepad or touch; `armorfall sim`
plays a battle without one.")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME armorfall)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "armorfall-relay")

set(CPACK_COMPONENT_RELAY_DISPLAY_NAME "Armorfall relay")
set(CPACK_COMPONENT_RELAY_DESCRIPTION "multiplayer relay server for Armorfall
Keeps the lobby and the rooms of Armorfall's online battles and relays their
traffic over UDP, checking what each client may do. Comes with a systemd
service (not enabled until you enable it) that runs it as an unprivileged
user of its own, configured in /etc/armorfall/relay.conf.")
set(CPACK_DEBIAN_RELAY_PACKAGE_NAME armorfall-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION games)
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/deb/relay/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/deb/relay/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/deb/relay/postrm
    ${CMAKE_CURRENT_SOURCE_DIR}/deb/relay/conffiles)

include(CPack)
