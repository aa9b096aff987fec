/*
 * Checks the in-memory player record without files or JSON: lookups by name and type, the upgrade
 * arithmetic, copying, and the reset to a new player's state. The records are built by hand, so
 * expected numbers can be worked out from the test itself. The reset tests share a helper that
 * fills a record with values opposite to a new player's, call ClearUpgradeProgress once and then
 * look at what changed and what stayed. Several checks compare addresses rather than values,
 * because lookups return pointers into the record's own vectors, and those pointers last only
 * until a vector is resized.
 */
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "game/data/PlayerData.h"

using UpgradeType = UpgradeData::UpgradeType;
using MemberType = TankCrew::TankCrewMember::TankMemberType;

// The loop casts the index to the enumeration, so it fixes both the order and the underlying
// values 0 to 4. Other tests rely on this when they take damage at index 2 or reload at index 3.
TEST(TankTest, NewTankHasOneLevelZeroEntryPerTypeInOrderAndBothGunFlags) {
    const Tank tank;
    ASSERT_EQ(tank.upgradeProgress.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tank.upgradeProgress[i].upgradeType, static_cast<UpgradeType>(i));
        EXPECT_EQ(tank.upgradeProgress[i].upgradeProgress, 0);
    }
    EXPECT_TRUE(tank.gunCanVerticalControl);
    EXPECT_TRUE(tank.gunCanHorizontalControl);
}

TEST(TankTest, LevelAndStatLookupsByType) {
    Tank tank;
    // The values follow the order of the enumeration, so the fourth, 2.6, is the one reload reads
    // and the fifth, 70, is the one detectRadius reads.
    tank.tankStats = {300, 48, 140, 2.6f, 70};
    tank.FindProgress(UpgradeType::damage)->upgradeProgress = 4;
    EXPECT_EQ(tank.Level(UpgradeType::damage), 4);
    EXPECT_EQ(tank.Level(UpgradeType::armor), 0);
    EXPECT_FLOAT_EQ(tank.tankStats.Get(UpgradeType::reload), 2.6f);
    EXPECT_FLOAT_EQ(tank.tankStats.Get(UpgradeType::detectRadius), 70.0f);
    // With no entries left the lookup gives null, so a caller that cannot be sure of the entry has
    // to check before dereferencing.
    tank.upgradeProgress.clear();
    EXPECT_EQ(tank.FindProgress(UpgradeType::speed), nullptr);
}

TEST(PlayerDataTest, TankByNameTrimsBothSidesAndIsCaseSensitive) {
    PlayerData record;
    record.tanks.resize(3);
    // Here the spaces are in the stored name; the Tiger lookup below has them in the query
    // instead, so both sides need trimming for the test to pass.
    record.tanks[0].tankName = "  T-34 ";
    record.tanks[1].tankName = "Tiger";
    record.tanks[2].tankName = "T-34";  // a duplicate after trimming: the first one wins
    EXPECT_EQ(record.GetTankByName("T-34"), &record.tanks[0]);
    EXPECT_EQ(record.GetTankByName("\tTiger\n"), &record.tanks[1]);
    EXPECT_EQ(record.GetTankByName("tiger"), nullptr);
    // An empty query gives null, not the first tank.
    EXPECT_EQ(record.GetTankByName(""), nullptr);
}

TEST(PlayerDataTest, CharacteristicIsBasePlusStepTimesLevel) {
    PlayerData record;
    // The last value of each row is the step added per level. Reload has a negative step, so its
    // value falls as the level rises.
    record.upgradeData = {{UpgradeType::armor, 100, 9, 20.0f}, {UpgradeType::reload, 100, 9, -0.1f}};
    Tank& tank = record.tanks.emplace_back();
    tank.tankStats = {300, 48, 140, 2.6f, 70};
    tank.FindProgress(UpgradeType::armor)->upgradeProgress = 3;
    tank.FindProgress(UpgradeType::reload)->upgradeProgress = 5;
    // 300 from the tank's own stats plus 20 times level 3 gives 360.
    EXPECT_FLOAT_EQ(record.CharacteristicValue(tank, UpgradeType::armor), 360.0f);
    // 2.6 minus 0.1 times level 5 gives about 2.1. The expected value is computed in float too, so
    // both sides round alike.
    EXPECT_FLOAT_EQ(record.CharacteristicValue(tank, UpgradeType::reload), 2.6f + -0.1f * 5.0f);
}

TEST(PlayerDataTest, CopyPointsSelectedTankAtItsOwnElement) {
    PlayerData record;
    record.tanks.resize(3);
    // The selection is a raw pointer into the record's own vector. A plain memberwise copy would
    // leave the copy pointing into the source's tanks, so copying has to re-aim it by index.
    record.currentPlayerTank = &record.tanks[2];
    PlayerData copy = record;
    EXPECT_EQ(copy.currentPlayerTank, &copy.tanks[2]);
    // Moving must keep the selection as well: index 2 before, index 2 after, now inside the new
    // owner's vector. The moved-from record is not used again.
    PlayerData moved = std::move(copy);
    EXPECT_EQ(moved.CurrentPlayerTankIndex(), 2);
    EXPECT_EQ(moved.currentPlayerTank, &moved.tanks[2]);
}

namespace {

// Builds a member with two variants of which at most the second is current, so a search for the
// current one has to pass over a variant that is not. Level 2 is non-zero so that an unwanted
// reset of the level would show.
TankCrew::TankCrewMember Member(MemberType type, bool unlocked, bool current) {
    TankCrew::TankCrewMember member;
    member.tankMemberType = type;
    member.upgradeProgress = 2;
    for (int i = 0; i < 2; ++i) {
        auto& variant = member.setup.emplace_back();
        variant.unlock = unlocked;
        variant.current = current && i == 1;
    }
    return member;
}

// A record where everything ClearUpgradeProgress touches is set to a non-new value.
PlayerData PlayedRecord() {
    PlayerData record;
    record.gold = 1234;
    record.ammoAmount = 7;
    record.repairKit = {5, 50};
    // Two free tanks and two priced ones. The price of 1 sits right beside the boundary, so only a
    // price of exactly 0 counts as free.
    for (int price : {0, 1500, 0, 1}) {
        Tank& tank = record.tanks.emplace_back();
        tank.price = price;
        tank.unlock = price != 0;  // the opposite of a new player
        for (auto& entry : tank.upgradeProgress) entry.upgradeProgress = 3;
    }
    for (int i = 0; i < 4; ++i) record.missions.emplace_back().unlock = true;
    // Members are added in enumeration order, which puts the Reloader at index 2 and the Gunner at
    // index 3 for the lookups further down.
    for (int i = 0; i < 4; ++i) record.tankCrew.tankCrewMembers.push_back(Member(static_cast<MemberType>(i), true, true));
    return record;
}

} // namespace

TEST(ClearUpgradeProgressTest, ResetsProgressToANewPlayersState) {
    PlayerData record = PlayedRecord();
    record.ClearUpgradeProgress();
    for (const Tank& tank : record.tanks) {
        // The played record had these flags inverted, so every tank has to change: the free ones
        // open and the ones priced 1500 and 1 lock.
        EXPECT_EQ(tank.unlock, tank.price == 0) << tank.price;
        for (const auto& entry : tank.upgradeProgress) EXPECT_EQ(entry.upgradeProgress, 0);
    }
    EXPECT_TRUE(record.missions[0].unlock);
    for (size_t i = 1; i < record.missions.size(); ++i) EXPECT_FALSE(record.missions[i].unlock) << i;
    EXPECT_EQ(record.repairKit.amount, 0);
    // The reset clears the number of kits but not their price, which is catalogue data.
    EXPECT_EQ(record.repairKit.price, 50);
    const auto& members = record.tankCrew.tankCrewMembers;
    // The member at index 0 keeps its unlocked and current variants. The reset starts from the
    // second member, as it does with missions.
    EXPECT_TRUE(members[0].setup[0].unlock);
    EXPECT_TRUE(members[0].setup[1].current);
    for (size_t i = 1; i < members.size(); ++i)
        for (const auto& variant : members[i].setup) {
            EXPECT_FALSE(variant.unlock) << i;
            EXPECT_FALSE(variant.current) << i;
        }
    // Left alone: gold, shells and the crew levels.
    EXPECT_FLOAT_EQ(record.gold, 1234.0f);
    EXPECT_EQ(record.ammoAmount, 7);
    for (const auto& member : members) EXPECT_EQ(member.upgradeProgress, 2);
}

TEST(ClearUpgradeProgressTest, FirstMissionKeepsItsAuthoredLockedState) {
    PlayerData record = PlayedRecord();
    // The first mission is skipped, not opened, so a record that arrives with it locked stays that
    // way.
    record.missions[0].unlock = false;
    record.ClearUpgradeProgress();
    EXPECT_FALSE(record.missions[0].unlock);
}

TEST(ClearUpgradeProgressTest, SingleEntryMissionAndCrewArraysAreUntouched) {
    PlayerData record;
    record.missions.emplace_back().unlock = true;
    // The only member is a Gunner, yet it is left alone: what exempts a member from the reset is
    // its position at index 0, not its type.
    record.tankCrew.tankCrewMembers.push_back(Member(MemberType::Gunner, true, true));
    // This is a copy, not a reference; a reference would change along with the record and the
    // comparison could not fail.
    const auto before = record.tankCrew.tankCrewMembers[0].setup;
    record.ClearUpgradeProgress();
    EXPECT_TRUE(record.missions[0].unlock);
    ASSERT_EQ(record.tankCrew.tankCrewMembers[0].setup.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(record.tankCrew.tankCrewMembers[0].setup[i].unlock, before[i].unlock);
        EXPECT_EQ(record.tankCrew.tankCrewMembers[0].setup[i].current, before[i].current);
    }
}

TEST(ClearUpgradeProgressTest, EmptyRecordIsFine) {
    PlayerData record;
    // With no tanks, missions or crew the reset must not index a first element.
    record.ClearUpgradeProgress();
    EXPECT_TRUE(record.tanks.empty());
    EXPECT_EQ(record.repairKit.amount, 0);
}

TEST(PlayerDataTest, CrewAndUpgradeLookupsTakeTheFirstMatch) {
    PlayerData record = PlayedRecord();
    // A second Reloader goes to index 4. The addresses compared below are taken after this call,
    // because growing the vector may move its elements.
    record.tankCrew.tankCrewMembers.push_back(Member(MemberType::Reloader, false, false));
    EXPECT_EQ(record.FindCrewMember(MemberType::Reloader), &record.tankCrew.tankCrewMembers[2]);
    EXPECT_EQ(record.FindCrewMember(MemberType::Reloader)->CurrentSetUp(),
              &record.tankCrew.tankCrewMembers[2].setup[1]);
    // Both rows are for speed and differ in their numbers, so the start price of 1 tells that the
    // first one was returned.
    record.upgradeData = {{UpgradeType::speed, 1, 1, 1}, {UpgradeType::speed, 2, 2, 2}};
    EXPECT_EQ(record.FindUpgradeData(UpgradeType::speed)->upgradeStartPrice, 1);
    EXPECT_EQ(record.FindUpgradeData(UpgradeType::armor), nullptr);
}
