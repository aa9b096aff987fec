#pragma once
// Where the command line finds the game's authored data and the player's folder. main.cpp and
// the play and sim commands call these; tests call FindAssetFolder with made-up layouts.
#include <filesystem>
#include <string>

namespace app {

// --assets, else $ARMORFALL_ASSETS, else the installed data beside the executable
// (<prefix>/games/armorfall -> <prefix>/share/games/armorfall/assets), else, for a binary run
// from its build folder, the source tree's assets/ it was built from. When none of these
// exists the installed place is returned, so the loader's error names where the data belongs.
std::filesystem::path AssetFolder(const std::string& fromOption);
// The --assets option's help line, the same for every command that takes it.
inline constexpr const char* AssetOptionHelp =
    "Folder of the game's authored data (default: $ARMORFALL_ASSETS, else the installed data)";

// The same decision with its inputs spelled out: `fromEnvironment` may be null, `executable` is
// the running binary's resolved path, `installedRelative` the data's place from the
// executable's folder, `buildFolder` the build tree whose binaries may use `sourceAssets` (looked
// at only when the installed data is not there).
std::filesystem::path FindAssetFolder(const std::string& fromOption, const char* fromEnvironment,
                                      const std::filesystem::path& executable,
                                      const std::filesystem::path& installedRelative,
                                      const std::filesystem::path& buildFolder,
                                      const std::filesystem::path& sourceAssets);

// --data-dir, else $XDG_DATA_HOME/armorfall (or ~/.local/share/armorfall).
std::filesystem::path DataFolder(const std::string& fromOption);

} // namespace app
