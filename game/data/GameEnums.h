#pragma once
// The menu's choice of mode and battlefield size. Both are stored and sent as 32-bit values,
// so the numbers below are part of the save file and the multiplayer properties.
#include <cstdint>

enum class GameMode : std::int32_t {
    Tutorial = 0,
    Missions = 1,
    Battlefield = 2,
    Multiplayer = 3,
};

// How many tanks each side of a battlefield battle has (the spawner's table).
enum class BattleFieldType : std::int32_t {
    One = 0,
    Two = 1,
    Three = 2,
    Four = 3,
};
