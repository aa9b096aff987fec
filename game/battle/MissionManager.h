#pragma once
// Finds the play areas of the battle scene and the one the current mission is fought in.
// Called by GameManager at battle start, before the spawner.
#include <vector>

#include "game/data/AreaType.h"
#include "platform/engine/Component.h"

class Area;

class MissionManager : public af::Component {
public:
    std::vector<Area*> areas;
    Area* currentArea = nullptr;

    // Collects the areas that are active now and picks the current mission's.
    void Init();

    // The first of `areas` of that type. A map without one still gets its battle: the first
    // area stands in, with a warning, rather than a battle that never starts. Null only when
    // the scene has no area at all (logged as an error).
    Area* AreaFor(AreaType type) const;
};
