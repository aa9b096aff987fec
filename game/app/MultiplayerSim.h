#pragma once
// `armorfall sim --mode multiplayer`: one player of an online battle, headless, on the wall
// clock. The run connects to the relay (or hosts one), waits in a room through its countdown,
// loads the room's map, spawns its tank and plays it on the autopilot until the master ends the
// round, then prints what happened to it (one JSON object with --json). Several of these
// against one relay are a whole match; CI runs three.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "game/data/Tank.h"

namespace app {

struct MultiplayerSimOptions {
    Tank::AllyType side = Tank::AllyType::AntiNazy;
    std::uint64_t seed = 1;
    std::filesystem::path dataFolder;      // empty: a fresh temporary folder
    std::filesystem::path navCacheFolder;  // empty: the data folder's own
    std::filesystem::path assetFolder;
    std::string relay;                     // HOST:PORT; empty: the usual setting, else host one
    int matchmakingSeconds = 120;          // the countdown of a room this client creates
    float roundSeconds = 300;              // the round time of a room this client creates
    float readyTimeoutSeconds = 30;
    double wallLimitSeconds = 0;           // 0: countdown + round + 120 s
    std::ostream* progress = nullptr;      // a line every 10 s of the round; null: none
};

struct MultiplayerSimResult {
    std::string result = "timeout";  // "win", "lose", "timeout"
    std::string problem;             // why the match could not be played (no relay, no room...)
    int side = 0;
    std::string room;
    int actor = 0;
    bool wasMaster = false;
    int players = 0;                 // players of the room when the round started
    int bots[2] = {0, 0};            // bots per side (index: side)
    int alive[2] = {0, 0};           // living tanks per side at the end, as this client saw them
    std::string map;
    int area = 0;
    std::uint64_t seed = 0;
    double roundSeconds = 0;         // from StartRound to the result
    double wallSeconds = 0;
    bool playerDestroyed = false;
    int shots = 0;                   // the player's shells
    float goldBefore = 0, goldAfter = 0;
    std::optional<float> goldOnDisk;
    std::optional<bool> saved;
    std::string saveError;
};

MultiplayerSimResult RunMultiplayerMatch(const MultiplayerSimOptions& options);
std::string MultiplayerResultJson(const MultiplayerSimResult& result);
std::string MultiplayerResultSummary(const MultiplayerSimResult& result);

// Plays the match and prints its result; returns the exit code (0; 1 when the match could not
// be played or its save failed; 2 for options that name nothing playable).
int RunMultiplayerSim(const MultiplayerSimOptions& options, bool json, const std::string& who);

}  // namespace app
