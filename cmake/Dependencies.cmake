# Every third-party library comes from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)

find_package(Bullet QUIET MODULE)
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
find_library(RECAST_LIB Recast)
find_library(DETOUR_LIB Detour)
pkg_check_modules(ENET QUIET IMPORTED_TARGET libenet)

if(ARMORFALL_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(ARMORFALL_BENCH)
  find_package(benchmark QUIET)
endif()
find_package(CLI11 CONFIG REQUIRED)
