#pragma once
// The battle lab's grid: the user's choice of maps, battlefield sizes, missions, sides, tank
// types, pilots and seeds, turned into the work list, one `armorfall sim ... --json` command
// per battle. The list is a plain text file, so a user with many machines can hand it to GNU
// parallel or a cluster's scheduler instead of `armorfall lab`'s own workers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lab {

struct TankEntry {
    std::string name;
    std::string side;  // AntiNazy or Nazy
    int price = 0;
};

// What the grid is made of; empty lists take the defaults (Defaults()).
struct GridChoice {
    std::vector<std::string> maps;       // battlefield maps
    std::vector<std::string> sizes;      // One, Two, Three, Four
    std::vector<int> missions;           // campaign missions, from 1; none: no mission battles
    std::vector<std::string> sides;      // the player's side
    // Each one a sim --tanks value ("player=IS-2,enemies=Tiger"), "random" for none, or with
    // "*" for a tank name: one grid point per tank of the side it names.
    std::vector<std::string> tanks;
    std::vector<std::string> pilots;     // autopilot, ai
    std::uint64_t firstSeed = 1, lastSeed = 20;
    double timeLimit = 600;
    bool battlefield = true;             // false: missions only
};

// One battle of the work list.
struct Job {
    std::vector<std::string> args;  // after the program: "sim", "--mode", ...
    std::string line;               // the same as one shell command line, "armorfall sim ..."
    std::string map;                // the scene it loads (to fill the navigation cache first)
};

// The catalogue's facts the grid needs: map keys of the missions, the tanks and their sides.
struct GameFacts {
    std::vector<std::string> maps;
    std::vector<std::string> missionMaps;  // index 0 is mission 1
    std::vector<TankEntry> tanks;
    // Reads assets/catalogue.json and the maps folder; throws std::runtime_error.
    static GameFacts Load(const std::filesystem::path& assetFolder);
};

// "A..B" or "A" into the two seeds; throws std::invalid_argument.
void ParseSeeds(const std::string& text, std::uint64_t& first, std::uint64_t& last);

// Every battle of the grid, in a fixed order; throws std::invalid_argument naming a value
// that names nothing (a map, size, side, tank or pilot). Combinations that cannot be played
// (the player's tank of the other side) are left out.
std::vector<Job> BuildGrid(const GridChoice& choice, const GameFacts& facts, const std::string& navCache);

// Quotes a word for a POSIX shell when it needs it.
std::string ShellWord(const std::string& word);

} // namespace lab
