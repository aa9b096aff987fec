#pragma once
// Where the command line finds the game's authored data and the player's folder.
#include <filesystem>
#include <string>

namespace app {

// --assets, else $ARMORFALL_ASSETS, else the source tree's assets/ the binary was built from.
std::filesystem::path AssetFolder(const std::string& fromOption);
// --data-dir, else $XDG_DATA_HOME/armorfall (or ~/.local/share/armorfall).
std::filesystem::path DataFolder(const std::string& fromOption);

} // namespace app
