/*
 * Gathers the scene's play areas and settles which one the current mission uses, by matching the
 * mission's area type against each area's own. The list is filled even when there is no mission
 * record, so AreaFor can still be asked later.
 */
#include "game/battle/MissionManager.h"

#include <string>

#include "game/battle/Area.h"
#include "game/battle/GameManager.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

void MissionManager::Init() {
    areas = GetEngine().FindAll<Area>();
    currentArea = nullptr;
    const PlayerData* record = GameManager::instance(GetEngine()) ? GameManager::instance(GetEngine())->playerData : nullptr;
    if (!record || record->missions.empty()) {
        af::Log::Error("MissionManager: no mission record, no play area chosen");
        return;
    }
    // The empty list is ruled out above, since index 0 would not be valid for it either.
    const int index = GameManager::instance(GetEngine())->CurrentMissionIndex();
    currentArea = AreaFor(record->missions[static_cast<size_t>(index)].areaType);
}

Area* MissionManager::AreaFor(AreaType type) const {
    for (Area* area : areas)
        if (area && area->areatype == type) return area;
    // Checked only after the search, so that front() below has an element to return.
    if (areas.empty()) {
        af::Log::Error("MissionManager: the scene has no play area");
        return nullptr;
    }
    af::Log::Warning("MissionManager: no area of type " + std::to_string(static_cast<int>(type)) +
                     " in scene '" + GetEngine().SceneName() + "', using its first area");
    return areas.front();
}
