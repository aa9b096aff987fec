#pragma once
// Where the combat rules find the battle they are in: the progress record and the game mode.
// A battle scene has its GameManager; a scene without one (the tutorial) falls back on the
// long-lived data container, and a test or tool may have neither.
#include "game/battle/GameManager.h"
#include "game/data/GameDataContainer.h"
#include "game/data/PlayerData.h"

inline PlayerData* CurrentPlayerRecord() {
    if (GameManager::instance && GameManager::instance->playerData) return GameManager::instance->playerData;
    if (GameDataContainer* container = GameDataContainer::Instance()) return container->CurrentPlayerData();
    return nullptr;
}

// Multiplayer needs a battle controller; without one the rules always run offline.
inline bool InMultiplayerBattle() {
    const GameManager* gm = GameManager::instance;
    return gm && gm->playerData && gm->playerData->currentGameMode == GameMode::Multiplayer;
}
