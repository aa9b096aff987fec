#pragma once
// The one progress record: the authored catalogue (tanks, upgrade rows, missions, crew) with the
// player's progress laid over it by the save file, plus the menu's current choices. Every hub
// holds a reference to the same instance; nothing copies it during play.
#include <cstdint>
#include <string_view>
#include <vector>

#include "GameEnums.h"
#include "Mission.h"
#include "RepairKit.h"
#include "Tank.h"
#include "TankCrew.h"
#include "UpgradeData.h"

class PlayerData {
public:
    float gold = 0.0f;
    // Filled once at load and never resized afterwards, so currentPlayerTank stays valid.
    std::vector<Tank> tanks;
    std::vector<UpgradeData> upgradeData;
    std::vector<Mission> missions;
    std::int32_t currentMission = 0;
    Tank::AllyType currentPlayerAlly = Tank::AllyType::AntiNazy;
    Tank* currentPlayerTank = nullptr;  // an element of `tanks`, never owned
    TankCrew tankCrew;
    RepairKit repairKit;
    std::int32_t ammoAmount = 0;
    GameMode currentGameMode = GameMode::Tutorial;
    BattleFieldType currentBattlefieldType = BattleFieldType::One;

    PlayerData() = default;
    // A copy points its currentPlayerTank at its own element of the same index.
    PlayerData(const PlayerData& other);
    PlayerData& operator=(const PlayerData& other);
    PlayerData(PlayerData&& other) noexcept = default;
    PlayerData& operator=(PlayerData&& other) noexcept = default;

    // Back to a new player's progress: levels 0, only free tanks owned, missions after the
    // first locked, no repair kits, crew members after the first without variants.
    // Gold, additional shells and crew levels are left alone.
    void ClearUpgradeProgress();

    // First tank whose trimmed name equals the trimmed `name`, or null.
    Tank* GetTankByName(std::string_view name);
    const Tank* GetTankByName(std::string_view name) const;
    // First upgrade row of `type`, or null.
    UpgradeData* FindUpgradeData(UpgradeData::UpgradeType type);
    const UpgradeData* FindUpgradeData(UpgradeData::UpgradeType type) const;
    // First crew member of `type`, or null.
    TankCrew::TankCrewMember* FindCrewMember(TankCrew::TankCrewMember::TankMemberType type);
    const TankCrew::TankCrewMember* FindCrewMember(TankCrew::TankCrewMember::TankMemberType type) const;

    // Base value plus nextValueStep times the tank's level: the value battle and garage use.
    float CharacteristicValue(const Tank& tank, UpgradeData::UpgradeType type) const;

    // Index of currentPlayerTank in `tanks`, or -1 when none is selected.
    int CurrentPlayerTankIndex() const;

private:
    void CopyFrom(const PlayerData& other);
};
