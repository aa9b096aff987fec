#pragma once
// Where the combat rules find the battle they are in: the progress record and the game mode.
// A battle scene has its GameManager; a scene without one (the tutorial) falls back on the
// long-lived data container, and a test or tool may have neither.
#include "game/battle/GameManager.h"
#include "game/data/GameDataContainer.h"
#include "game/data/PlayerData.h"

inline PlayerData* CurrentPlayerRecord(const af::Engine& engine) {
    if (const GameManager* gm = GameManager::instance(engine); gm && gm->playerData) return gm->playerData;
    if (GameDataContainer* container = GameDataContainer::Instance(engine)) return container->CurrentPlayerData();
    return nullptr;
}

// Multiplayer needs a battle controller; without one the rules always run offline.
inline bool InMultiplayerBattle(const af::Engine& engine) {
    const GameManager* gm = GameManager::instance(engine);
    return gm && gm->playerData && gm->playerData->currentGameMode == GameMode::Multiplayer;
}
