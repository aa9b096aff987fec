#pragma once
// `armorfall profile show|clear`: the player's progress for players and support engineers.
#include <filesystem>

namespace app {

// Prints the progress record as the game would load it, as JSON on stdout. Read-only: a save
// that does not decode is reported on stderr and shown as the new player the game would start
// (the game itself moves such a file aside). Returns the exit code.
int ProfileShow(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder);
// Deletes every stored preference and the save file, keeping the gold balance.
int ProfileClear(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder);

} // namespace app
