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
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using af::test::RunCommand;

std::string Armorfall() { return "'" + std::string(ARMORFALL_TEST_BIN) + "/armorfall'"; }
fs::path Walk(const char* part) { return fs::path(ARMORFALL_TEST_ASSETS).parent_path() / "tests/app/walk" / part; }

fs::path Recorded(const char* part) { return fs::path(ARMORFALL_TEST_ASSETS).parent_path() / "tests/app/recorded" / part; }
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

// Battles the player starts from the menu are recorded as a battle option's are: the first into
// --record's file, the others into the data folder's replays/, one that ends by its outcome and
// one left from the pause popup before it (written as it stood). Each replays headless to the end
// state it was recorded with, checked at every tenth physics step on the way.
TEST(MenuRecordings, BattlesStartedFromTheMenuReplayToTheStateTheyEndedIn) {
    af::test::ScratchFolder scratch;
    const fs::path data = scratch / "data", first = scratch / "first.afreplay";
    const auto run = Script(Recorded("menu-battles.txt"), data, 5, " --record '" + first.string() + "'");
    ASSERT_EQ(run.code, 0) << run.out;

    std::vector<fs::path> files{first};
    for (const auto& e : fs::directory_iterator(data / "replays")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 3u) << "the mission in --record's file, the two battlefields in replays/";
    std::map<std::string, nlohmann::json> byResult;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const auto info = RunCommand(Armorfall() + " replay '" + file.string() + "' --info 2>&1");
        ASSERT_EQ(info.code, 0) << info.out;
        const nlohmann::json about = nlohmann::json::parse(info.out);
        EXPECT_EQ(about["pilot"], "autopilot") << "the script's autopilot drove";
        EXPECT_EQ(about["size"], "One");
        byResult[file == first ? "first" : about["result"] == "stopped" ? "stopped" : "ended"] = about;

        const auto again = RunCommand(Armorfall() + " replay '" + file.string() + "' --headless --json --nav-cache '" +
                                      (data / "navcache").string() + "' 2>&1");
        ASSERT_EQ(again.code, 0) << again.out;
        const nlohmann::json played = nlohmann::json::parse(again.out);
        EXPECT_EQ(played["replay"]["matches"], true) << played["replay"]["divergence"];
        EXPECT_EQ(played["stateHash"], about["endHash"]);
        EXPECT_EQ(played["replay"]["checkpointsMatched"], about["checkpoints"]);
        EXPECT_GT(about["checkpoints"].get<int>(), 5);
    }
    ASSERT_EQ(byResult.size(), 3u) << "a first, an ended and a stopped battle";
    EXPECT_EQ(byResult["first"]["mode"], "missions");
    EXPECT_EQ(byResult["first"]["mission"], 1);
    EXPECT_EQ(byResult["first"]["map"], "Steppe");
    EXPECT_NE(byResult["first"]["result"], "stopped") << "mission 1 was played to its end";
    EXPECT_EQ(byResult["ended"]["mode"], "battlefield");
    EXPECT_NE(byResult["ended"]["result"], "stopped");
    EXPECT_EQ(byResult["stopped"]["mode"], "battlefield");
    EXPECT_LT(byResult["stopped"]["realSeconds"].get<double>(), 10) << "left about three seconds in";
}

// --record from the menu: a run without a battle says the file was not written; a file that
// cannot be written fails the run.
TEST(MenuRecordings, ARecordFileThatIsNotWrittenIsSaid) {
    af::test::ScratchFolder scratch;
    const fs::path script = scratch / "script.txt";
    WriteScript(script, "click allyTeamButton\nclick DailyRewardPanel/OnCloseClick\n");
    const auto none = Script(script, scratch / "data-1", 5, " --record '" + (scratch / "x.afreplay").string() + "'");
    EXPECT_EQ(none.code, 0) << none.out;
    EXPECT_NE(none.out.find("no battle of the missions or the battlefield was played; nothing was recorded into"),
              std::string::npos)
        << none.out;

    WriteScript(script, "click allyTeamButton\nclick DailyRewardPanel/OnCloseClick\nclick battlefieldButton\nclick one\n"
                        "click battleButton\nuntil-visible PauseButton 60\nclick PauseButton\nclick PausePopup/Menu\n"
                        "until-scene Menu 30\n");
    const auto failed = Script(script, scratch / "data-2", 5, " --record '" + (scratch / "no/such/x.afreplay").string() + "'");
    EXPECT_EQ(failed.code, 1) << failed.out;
    EXPECT_NE(failed.out.find("the first battle could not be recorded"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("every step done"), std::string::npos) << "the script itself went through";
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
