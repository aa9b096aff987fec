/*
 * Sets the rain's strength from the current mission entry: 0.5 when it asks for rain, otherwise 0.
 * Without a record or missions the map stays dry.
 */
#include "game/battle/SetWeatherOnLevel.h"

#include "game/battle/GameManager.h"
#include "platform/visual/ParticleEmitter.h"

void SetWeatherOnLevel::ChangeWeather() {
    if (!rain) return;
    const GameManager* hub = GameManager::instance(GetEngine());
    const PlayerData* record = hub ? hub->playerData : nullptr;
    if (!record || record->missions.empty()) {
        rain->intensity = 0;
        return;
    }
    const Mission& mission = record->missions[static_cast<size_t>(hub->CurrentMissionIndex())];
    rain->intensity = mission.rain ? RainIntensity : 0.0f;
    // Comes last, so that it overrides what the mission asked for.
    if (record->currentGameMode == GameMode::Multiplayer) rain->intensity = 0;
}
