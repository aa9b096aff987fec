#pragma once
// `armorfall profile show|clear`: the player's progress for players and support engineers.
#include <filesystem>

namespace app {

// Prints the progress record as the game would load it, as JSON on stdout, after the game's own
// check of the save (SaveDataContainer::Inspect). Read-only: a save the game would reject is
// reported on stderr and shown as what the game would load instead, the previous save or a new
// player (the game itself moves such a file aside). Returns the exit code.
int ProfileShow(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder);
// Deletes every stored preference and the save files, keeping the gold balance. Exits non-zero,
// saying why, when the store or the folder refuses.
int ProfileClear(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder);

} // namespace app
