#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DataTestSupport.h"
#include "game/data/PlayerDataJson.h"

TEST(PlayerDataJsonTest, ShowsTheProgressWithEnumerationsAsIntegers) {
    PlayerData record = datatest::AuthoredRecord();
    record.gold = 42.5f;
    record.ammoAmount = 3;
    record.repairKit.amount = 2;
    Tank& tiger = *record.GetTankByName("Tiger");
    tiger.unlock = true;
    tiger.FindProgress(UpgradeData::UpgradeType::damage)->upgradeProgress = 6;
    record.missions[4].unlock = true;

    const nlohmann::json view = ToJson(record);
    EXPECT_EQ(view["gold"], 42.5);
    EXPECT_EQ(view["ammoAmount"], 3);
    EXPECT_EQ(view["repairKit"]["amount"], 2);
    EXPECT_EQ(view["repairKit"]["price"], record.repairKit.price);
    ASSERT_EQ(view["upgradeData"].size(), 5u);
    EXPECT_EQ(view["upgradeData"][3]["upgradeType"], 3);
    ASSERT_EQ(view["tanks"].size(), record.tanks.size());
    const size_t t = static_cast<size_t>(&tiger - record.tanks.data());
    const auto& shown = view["tanks"][t];
    EXPECT_EQ(shown["tankName"], "Tiger");
    EXPECT_EQ(shown["allyType"], 1);
    EXPECT_EQ(shown["price"], tiger.price);
    EXPECT_EQ(shown["unlock"], true);
    EXPECT_EQ(shown["tankStats"]["armor"], tiger.tankStats.armor);
    EXPECT_EQ(shown["upgradeProgress"][2]["upgradeType"], 2);
    EXPECT_EQ(shown["upgradeProgress"][2]["upgradeProgress"], 6);
    ASSERT_EQ(view["missions"].size(), record.missions.size());
    EXPECT_EQ(view["missions"][4]["mapKey"], record.missions[4].mapKey);
    EXPECT_EQ(view["missions"][4]["missionName"], record.missions[4].missionName);
    EXPECT_EQ(view["missions"][4]["reward"], record.missions[4].reward);
    EXPECT_EQ(view["missions"][4]["unlock"], true);
    const auto& gunner = view["tankCrew"]["tankCrewMembers"][3];
    EXPECT_EQ(gunner["tankMemberType"], 3);
    EXPECT_EQ(gunner["setup"][0]["bonus"][0]["bonusType"],
              static_cast<int>(record.tankCrew.tankCrewMembers[3].setup[0].bonus[0].bonusType));
}
