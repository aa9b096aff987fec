# Every third-party library comes from Debian's packages (scripts/setup installs them). Each one
# the build needs is REQUIRED: a machine without it stops here, naming the package to install.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

find_package(Bullet MODULE REQUIRED)  # libbullet-dev
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)  # librecast-dev
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)  # libenet-dev
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)  # libcurl4-openssl-dev
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)       # libstb-dev

if(ARMORFALL_WINDOW)
  find_package(SDL2 CONFIG REQUIRED)  # libsdl2-dev
  find_package(glm CONFIG REQUIRED)   # libglm-dev
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)  # libepoxy-dev
endif()
# The renderer's screenshots and the lab's plots (PNG, TrueType text); no window needed.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)  # libstb-dev
if(ARMORFALL_TESTS)
  find_package(GTest CONFIG REQUIRED)
  pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)  # libssl-dev: the tests' HTTPS server
endif()
if(ARMORFALL_BENCH)
  find_package(benchmark REQUIRED)  # libbenchmark-dev
endif()
