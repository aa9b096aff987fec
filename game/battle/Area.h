#pragma once
// One play area of a battle map: the spawn lists and the patrol route of the computer tanks.
// The scene builder makes each position a child object of the area, so the lists hold those
// objects in their authored order. The spawner activates exactly one area per battle; the
// component itself has no behaviour.
#include <vector>

#include "game/data/AreaType.h"
#include "platform/engine/Component.h"

namespace af {
class Object;
}

class Area : public af::Component {
public:
    using AreaType = ::AreaType;

    AreaType areatype = AreaType::Area_1;
    std::vector<af::Object*> waypoints;
    std::vector<af::Object*> spawnPoints1;
    std::vector<af::Object*> spawnPoints2;
    std::vector<af::Object*> spawnPoints3;
    std::vector<af::Object*> spawnPointsAdditional;
};
