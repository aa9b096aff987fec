#pragma once
// The long-lived holder of the shared progress record and its save component. The scene that
// creates it passes both references (they are the scene's authored wiring). Every container
// that is created loads the save file into the record, the duplicate that arrives with a
// reloaded scene included, so each return to such a scene re-reads the file.
#include "PlayerData.h"
#include "SaveDataContainer.h"
#include "Singleton.h"

class GameDataContainer : public Singleton<GameDataContainer> {
public:
    GameDataContainer(SaveDataContainer* saveData, PlayerData* playerData)
        : SaveData(saveData), ContainerPlayerData(playerData) {}

    SaveDataContainer* SaveData = nullptr;
    PlayerData* ContainerPlayerData = nullptr;

    PlayerData* CurrentPlayerData() const { return ContainerPlayerData; }
    void SetCurrentPlayerData(PlayerData* record);

protected:
    void OnCreate() override;
};
