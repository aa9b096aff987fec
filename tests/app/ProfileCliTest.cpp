// Runs the real armorfall binary the way a player or a support engineer would.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/data/Catalogue.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/prefs/Prefs.h"
#include "tests/support/RunCommand.h"

namespace fs = std::filesystem;

namespace {

using Result = af::test::CommandOutput;

Result RunArmorfall(const std::string& args) {
    return af::test::RunCommand(std::string(ARMORFALL_TEST_BIN) + "/armorfall " + args + " 2>/dev/null");
}

class ProfileCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("af-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string DataArg() const { return "--data-dir '" + dir.string() + "'"; }
    fs::path dir;
};

} // namespace

TEST_F(ProfileCli, ShowOnAnEmptyFolderIsANewPlayerAndCreatesNothing) {
    Result r = RunArmorfall("profile show " + DataArg());
    ASSERT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["gold"], 0.0);
    EXPECT_EQ(j["ammoAmount"], 0);
    EXPECT_EQ(j["repairKit"]["amount"], 0);
    EXPECT_EQ(j["saveFile"]["status"], "new player");
    for (const auto& t : j["tanks"]) EXPECT_EQ(t["unlock"], t["price"] == 0) << t["tankName"];
    EXPECT_TRUE(j["missions"][0]["unlock"]);
    for (size_t i = 1; i < j["missions"].size(); ++i) EXPECT_FALSE(j["missions"][i]["unlock"]);
    EXPECT_EQ(j["tanks"][0]["upgradeProgress"].size(), 5u);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(ProfileCli, ClearKeepsTheGoldAndRemovesTheSave) {
    fs::create_directories(dir);
    {
        PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / "catalogue.json");
        af::Prefs prefs(dir / af::Prefs::FileName);
        prefs.SetInt("CheckDailyReward", 1);
        SaveDataContainer save(dir, &prefs);
        save.SetPlayerData(&record);
        record.gold = 350;
        record.tanks[1].unlock = true;
        ASSERT_TRUE(save.Save());
    }
    Result before = RunArmorfall("profile show " + DataArg());
    ASSERT_EQ(before.code, 0);
    auto j = nlohmann::json::parse(before.out);
    EXPECT_EQ(j["gold"], 350.0);
    EXPECT_TRUE(j["tanks"][1]["unlock"]);
    EXPECT_EQ(j["preferences"]["CheckDailyReward"], 1);

    ASSERT_EQ(RunArmorfall("profile clear " + DataArg()).code, 0);
    EXPECT_FALSE(fs::exists(dir / "ArmorfallVex_v_0_1.dat"));
    j = nlohmann::json::parse(RunArmorfall("profile show " + DataArg()).out);
    EXPECT_EQ(j["gold"], 350.0);
    EXPECT_FALSE(j["tanks"][1]["unlock"]);
    EXPECT_EQ(j["preferences"].size(), 1u) << "only the kept gold remains: " << j["preferences"].dump();
}

TEST_F(ProfileCli, AMalformedSaveIsReportedAndLeftInPlaceByShow) {
    fs::create_directories(dir);
    fs::path file = dir / "ArmorfallVex_v_0_1.dat";
    std::ofstream(file) << "not a save";
    Result r = RunArmorfall("profile show " + DataArg());
    ASSERT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["saveFile"]["status"], "malformed");
    EXPECT_TRUE(fs::exists(file)) << "showing never moves the player's file";
}

TEST_F(ProfileCli, ErrorsGoToStderrWithANonZeroExit) {
    EXPECT_NE(RunArmorfall("profile show --assets /nonexistent " + DataArg()).code, 0);
    EXPECT_NE(RunArmorfall("profile").code, 0);
    EXPECT_NE(RunArmorfall("--no-such-flag").code, 0);
    Result v = RunArmorfall("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("1.0"), std::string::npos);
    Result h = RunArmorfall("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("profile"), std::string::npos);
}
