#pragma once
// The options that choose a battle (--mode, --mission, --size, --map, --side, --seed), shared by
// `armorfall sim` and `armorfall play` so both take and refuse the same things with the same
// messages, and the check of a choice against the authored data (the mission and the map must
// exist). The commands differ only in their defaults: sim needs --mission with --mode missions
// and seeds 1, play plays mission 1 and seeds from the clock. --mode tutorial takes --side and
// --seed only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GameRuntime.h"

namespace CLI {
class App;
}

namespace app {

struct BattleOptionDefaults {
    int mission = 0;            // from 1; 0: --mode missions needs --mission
    std::uint64_t seed = 1;     // when --seed is not given
    const char* seedHelp = "Random seed; the same seed gives the same battle";
};

class BattleOptions {
public:
    // Adds the options to `command`.
    BattleOptions(CLI::App* command, BattleOptionDefaults defaults);

    // The choice and seed the options name; empty, or what is wrong ("--size must be One, Two,
    // Three or Four, got 'Huge'").
    std::string Read(BattleChoice& choice, std::uint64_t& seed) const;
    bool SeedGiven() const;

private:
    CLI::App* command;
    BattleOptionDefaults defaults;
    std::string mode = "battlefield";
    int mission = 0;
    std::string size = "Two";
    std::string map;
    std::string side = "AntiNazy";
    std::uint64_t seed = 1;
};

// Empty when `choice` names something playable with `missions` missions and the maps
// `mapKeys`; otherwise what is wrong ("there is no map 'Atlantis' (maps: Forest, ...)").
std::string CheckBattleChoice(const BattleChoice& choice, int missions, const std::vector<std::string>& mapKeys);

// The same check from the authored files alone (the catalogue and the maps folder), for a
// command that checks before it builds anything (a window). Throws std::runtime_error when the
// catalogue cannot be read.
std::string CheckBattleChoiceAgainstAssets(const BattleChoice& choice, const std::filesystem::path& assetFolder);

} // namespace app
