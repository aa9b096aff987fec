#pragma once
// One campaign mission; the same list is the pool of battle maps of the other modes.
#include <cstdint>
#include <string>
#include <vector>

#include "AreaType.h"

struct Mission {
    enum class DayTime : std::int32_t {
        Day = 0,
        Night = 1,
        Nasty = 2,
    };

    // One spawn group: `tankAmount` tanks on the first points of the area's list `id`
    // (0 the additional points, 1 to 3 the numbered lists). The player takes point 0 of the
    // first Ally group.
    struct SpawnPoint {
        // Relative to the player, not a side of the war.
        enum class AllyType : std::int32_t {
            Ally = 0,
            Enemies = 1,
        };

        std::int32_t id = 1;
        std::int32_t tankAmount = 0;
        AllyType whoSpawn = AllyType::Ally;
    };

    std::string mapKey;  // scene name; trimmed before loading
    AreaType areaType = AreaType::Area_1;
    std::int32_t allyAmount = 0;   // kept with the mission; spawning counts come from spawnPoint
    std::int32_t enemyAmount = 0;
    std::vector<SpawnPoint> spawnPoint;
    DayTime dayTime = DayTime::Day;
    bool rain = false;
    float reward = 0.0f;
    bool unlock = false;
    std::string missionName;
    std::string missionText;
    std::string missionSprite;  // asset key of the level button's picture
};
