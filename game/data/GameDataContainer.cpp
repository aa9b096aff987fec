/*
 * Ties the shared progress record to its save component and starts that component at creation.
 */
#include "GameDataContainer.h"

#include "platform/engine/Log.h"

void GameDataContainer::SetCurrentPlayerData(PlayerData* record) {
    ContainerPlayerData = record;
    if (SaveData) SaveData->SetPlayerData(record);
}

void GameDataContainer::OnCreate() {
    Singleton<GameDataContainer>::OnCreate();
    if (!SaveData) {
        af::Log::Error("GameDataContainer: no save component; the progress is neither loaded nor saved");
        return;
    }
    // The record must be handed over before Init, which loads into it.
    SaveData->SetPlayerData(ContainerPlayerData);
    SaveData->Init();
}
