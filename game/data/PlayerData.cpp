/*
 * Copies, resets and searches the progress record. The selected tank is a pointer into the
 * record's own tank list, so copying goes through CopyFrom, which finds the tank's index in the
 * source and points to the same index in the copy. CharacteristicValue combines a tank's base
 * value, its level and the upgrade row.
 */
#include "PlayerData.h"

#include <functional>

#include "TextTrim.h"

PlayerData::PlayerData(const PlayerData& other) { CopyFrom(other); }

PlayerData& PlayerData::operator=(const PlayerData& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void PlayerData::CopyFrom(const PlayerData& other) {
    // A plain member copy would leave the new record pointing into the other record's list. The
    // index, for example 2, means the same tank in both lists.
    const int selected = other.CurrentPlayerTankIndex();
    gold = other.gold;
    tanks = other.tanks;
    upgradeData = other.upgradeData;
    missions = other.missions;
    currentMission = other.currentMission;
    currentPlayerAlly = other.currentPlayerAlly;
    currentPlayerTank = selected >= 0 ? &tanks[static_cast<size_t>(selected)] : nullptr;
    tankCrew = other.tankCrew;
    repairKit = other.repairKit;
    ammoAmount = other.ammoAmount;
    currentGameMode = other.currentGameMode;
    currentBattlefieldType = other.currentBattlefieldType;
}

// Gold, the shell stock, the upgrade rows and the selected tank are left as they are.
void PlayerData::ClearUpgradeProgress() {
    for (auto& tank : tanks) {
        for (auto& entry : tank.upgradeProgress) entry.upgradeProgress = 0;
        // Only tanks with price 0 stay open, so a record without one would leave the player no
        // unlocked tank.
        tank.unlock = tank.price == 0;
    }
    // Mission 0 keeps its authored state so a new player always has something to play.
    for (size_t i = 1; i < missions.size(); ++i) missions[i].unlock = false;
    repairKit.amount = 0;
    // Member 0 keeps its authored variants: a new player starts with a commander.
    auto& members = tankCrew.tankCrewMembers;
    for (size_t i = 1; i < members.size(); ++i)
        for (auto& variant : members[i].setup) {
            variant.unlock = false;
            variant.current = false;
        }
}

Tank* PlayerData::GetTankByName(std::string_view name) {
    const std::string_view key = TrimText(name);
    for (auto& tank : tanks)
        if (TrimText(tank.tankName) == key) return &tank;
    return nullptr;
}

const Tank* PlayerData::GetTankByName(std::string_view name) const {
    // The cast is sound because the non-const search changes nothing, and the result becomes const
    // again on return.
    return const_cast<PlayerData*>(this)->GetTankByName(name);
}

UpgradeData* PlayerData::FindUpgradeData(UpgradeData::UpgradeType type) {
    for (auto& row : upgradeData)
        if (row.upgradeType == type) return &row;
    return nullptr;
}

const UpgradeData* PlayerData::FindUpgradeData(UpgradeData::UpgradeType type) const {
    return const_cast<PlayerData*>(this)->FindUpgradeData(type);
}

TankCrew::TankCrewMember* PlayerData::FindCrewMember(TankCrew::TankCrewMember::TankMemberType type) {
    return tankCrew.FindMember(type);
}

const TankCrew::TankCrewMember* PlayerData::FindCrewMember(
    TankCrew::TankCrewMember::TankMemberType type) const {
    return tankCrew.FindMember(type);
}

// With a base value of 100, a step of 5 and level 3 the result is 115. Without a row for the type
// the step is 0 and the base value comes back.
float PlayerData::CharacteristicValue(const Tank& tank, UpgradeData::UpgradeType type) const {
    const UpgradeData* row = FindUpgradeData(type);
    const float step = row ? row->nextValueStep : 0.0f;
    return tank.tankStats.Get(type) + step * static_cast<float>(tank.Level(type));
}

int PlayerData::CurrentPlayerTankIndex() const {
    if (!currentPlayerTank || tanks.empty()) return -1;
    // std::less gives a total order even for a pointer that is not into `tanks` at all.
    const std::less<const Tank*> before;
    const Tank* first = tanks.data();
    const Tank* end = first + tanks.size();
    // The end is exclusive, so a pointer just past the last tank also gives -1, which CopyFrom
    // turns into no selection.
    if (before(currentPlayerTank, first) || !before(currentPlayerTank, end)) return -1;
    return static_cast<int>(currentPlayerTank - first);
}
