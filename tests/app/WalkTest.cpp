// The walks of tests/app, headless with the armorfall binary as a player runs it. The garage walk
// (walk/): a mission won on the autopilot, an upgrade step and a set of repair kits bought with
// the gold it paid, a battlefield whose HUD shows the kits. The rewards walk (rewards/): the daily
// reward claimed and the lucky wheel spun after our own advertisement. `armorfall profile show`
// after each part shows what it saved. And how a script that cannot go on ends. The parts of a
// walk run one after another on one data folder, within the same day: the first claims the day's
// reward, the others find none due (a run across midnight would find the next day's panel over
// the mode screen).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using af::test::RunCommand;

std::string Armorfall() { return "'" + std::string(ARMORFALL_TEST_BIN) + "/armorfall'"; }
fs::path Walk(const char* part) { return fs::path(ARMORFALL_TEST_ASSETS).parent_path() / "tests/app/walk" / part; }

fs::path Rewards(const char* part) { return fs::path(ARMORFALL_TEST_ASSETS).parent_path() / "tests/app/rewards" / part; }

// `extra`: more options, each with its leading space.
af::test::CommandOutput Script(const fs::path& script, const fs::path& data, int seed = 5, const std::string& extra = "") {
    // A seed makes mission 1 the same battle every time.
    return RunCommand(Armorfall() + " play --headless --seed " + std::to_string(seed) + " --script '" +
                      script.string() + "' --data-dir '" + data.string() + "'" + extra + " 2>&1");
}

nlohmann::json Profile(const fs::path& data, const std::string& extra = "") {
    const auto r = RunCommand(Armorfall() + " profile show --data-dir '" + data.string() + "'" + extra + " 2>/dev/null");
    EXPECT_EQ(r.code, 0);
    return nlohmann::json::parse(r.out);
}

int Level(const nlohmann::json& profile, const std::string& tank, const std::string& type) {
    for (const auto& t : profile["tanks"])
        if (t["tankName"] == tank)
            for (const auto& p : t["upgradeProgress"])
                if (p["upgradeType"] == type) return p["upgradeProgress"];
    return -1;
}

void WriteScript(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

} // namespace

TEST(GarageWalk, AWonMissionPaysForAnUpgradeAndRepairKitsThatTheNextBattleCarries) {
    af::test::ScratchFolder scratch;
    fs::path data;
    af::test::CommandOutput first;
    // The walk needs the mission won. A battle is the battle's rules' business, not the garage's:
    // should a change to them turn seed 5's battle into a loss, the next seed is tried.
    for (int seed : {5, 1, 2, 3}) {
        data = scratch / ("data-" + std::to_string(seed));
        first = Script(Walk("1-mission-and-upgrade.txt"), data, seed);
        if (first.out.find("no label is shown at 'WinPopup'") == std::string::npos) break;
    }
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("screenshots refused: no window"), std::string::npos) << first.out;
    nlohmann::json profile = Profile(data);
    EXPECT_EQ(profile["gold"], 150.0) << "100 of the daily reward, 150 won, 100 for the armour step";
    EXPECT_EQ(Level(profile, "T-34", "armor"), 1);
    EXPECT_TRUE(profile["missions"][1]["unlock"]);

    const auto second = Script(Walk("2-repair-kits-and-crew.txt"), data);
    ASSERT_EQ(second.code, 0) << second.out;
    profile = Profile(data);
    EXPECT_EQ(profile["repairKit"]["amount"], 3);
    EXPECT_EQ(profile["gold"], 100.0);

    const auto third = Script(Walk("3-battlefield.txt"), data);
    ASSERT_EQ(third.code, 0) << third.out;
    EXPECT_NE(third.out.find("every step done"), std::string::npos);
    EXPECT_EQ(Profile(data)["repairKit"]["amount"], 3) << "the kits are still there after a battle without repairs";
}

// The release build's rewards: no placeholder advertisement, so the wheel spins only after our
// own advertisement has run its five seconds, which the script watches out on the game's clock
// (the headless run's frames are the scripted step, real time included): seconds of CI time. The
// game data is the shipped data but for a wheel of one sector, so the prize is known.
TEST(RewardWalk, TheDailyRewardAndTheWheelPayGoldThatIsSavedAtOnce) {
    af::test::ScratchFolder scratch;
    const fs::path assets = scratch / "assets";
    fs::copy(ARMORFALL_TEST_ASSETS, assets, fs::copy_options::recursive);
    std::ofstream(assets / "spin-wheel.json", std::ios::trunc) << R"({
        "rewardsList": [{"count": 250, "chance": 1}], "useChances": true, "speed": 3,
        "spinDurationMin": 1, "spinDurationMax": 3, "useRandom": false,
        "animationCurve": [{"time": 0, "value": 0, "outTangent": 2.5}, {"time": 1, "value": 1, "inTangent": 0}],
        "animationCurveSound": [{"time": 0, "value": 1}, {"time": 1, "value": 1}],
        "formatTitle": ["YOU WON {0} GOLD!", "YOU WON {0} GOLD!"], "delayCheck": 1})";
    const std::string withAssets = " --assets '" + assets.string() + "'";
    const fs::path data = scratch / "data";

    const auto daily = Script(Rewards("1-daily-reward.txt"), data, 5, withAssets);
    ASSERT_EQ(daily.code, 0) << daily.out;
    EXPECT_EQ(Profile(data, withAssets)["gold"], 100.0) << "day 1 of the streak";

    const auto wheel = Script(Rewards("2-lucky-wheel.txt"), data, 5, withAssets);
    ASSERT_EQ(wheel.code, 0) << wheel.out;
    EXPECT_EQ(Profile(data, withAssets)["gold"], 350.0) << "100 of the daily reward and the wheel's 250";
}

TEST(GarageWalk, AStepThatCannotBeDoneStopsTheScriptWithItsLine) {
    af::test::ScratchFolder scratch;
    struct Case {
        const char* name;
        const char* script;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"a panel over the screen", "click allyTeamButton\nclick missonsButton\n", 1,
         "line 2: 'missonsButton' is covered by 'DailyRewardPanel'"},
        {"a locked mission",
         "click allyTeamButton\nclick OnCloseClick\n# the campaign\nclick missonsButton\nclick LevelButton:3\n", 1,
         "line 5: 'LevelButton:3' cannot be tapped now"},
        {"a hidden screen's button", "click garageButton\n", 1, "line 1: 'garageButton' is not shown"},
        {"no such widget", "click allyTeamButton\nclick noSuchButton|norThis\n", 1,
         "line 2: none of 'noSuchButton' or 'norThis' can be tapped (there is no widget named 'noSuchButton')"},
        {"a text that is not there", "click allyTeamButton\nexpect mainScreen/gold 5000\n", 1,
         "line 2: 'mainScreen/gold' shows '0', not '5000'"},
        {"a wait that runs out", "until-visible prepare 2\n", 1, "line 1: timed out after 2 s waiting for 'prepare'"},
        {"an unknown step", "click allyTeamButton\njump high\n", 2, "line 2: unknown step 'jump'"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch / "script.txt";
        WriteScript(file, c.script);
        const auto r = Script(file, scratch / ("data-" + std::to_string(++run)));
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST(GarageWalk, AScriptStartsInTheMenuAndRefusesABattleOption) {
    af::test::ScratchFolder scratch;
    const fs::path file = scratch / "script.txt";
    WriteScript(file, "click allyTeamButton\n");
    const auto r = RunCommand(Armorfall() + " play --headless --mode missions --script '" + file.string() +
                              "' --data-dir '" + (scratch / "data").string() + "' 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("--script starts in the menu"), std::string::npos) << r.out;
    const auto missing = RunCommand(Armorfall() + " play --headless --script '" + (scratch / "none.txt").string() +
                                    "' 2>&1");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find("cannot read the script"), std::string::npos) << missing.out;
}
