// `armorfall sim` as a support engineer or the sweep runs it: the options it refuses and why,
// the JSON it prints, a replay that prints the same result, and no trace left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/data/Catalogue.h"
#include "game/data/SaveDataContainer.h"
#include "tests/support/CaseName.h"
#include "tests/support/RunCommand.h"

namespace fs = std::filesystem;

namespace {

using Outcome = af::test::CommandOutput;

// `environment` goes before the command (VAR=value ...); `streams` picks what is read.
Outcome Armorfall(const std::string& args, const std::string& environment = "",
                  const std::string& streams = "2>&1 >/dev/null") {
    // The shell applies redirections from left to right: the default first points stderr at the
    // pipe and then discards stdout, so the caller reads stderr alone; in the other order nothing
    // would come back. The program's path is quoted against spaces, but args are left for the
    // shell to split, so a caller must quote its own paths.
    return af::test::RunCommand(environment + " '" + std::string(ARMORFALL_TEST_BIN) + "/armorfall' sim " + args +
                                " " + streams);
}

struct Refusal {
    const char* args;
    const char* says;  // a piece of the message on stderr
};

// Each Refusal becomes one case, started as its own process, so a refusal that ends the program
// cannot affect the next case.
class SimOptionErrors : public ::testing::TestWithParam<Refusal> {};

} // namespace

TEST_P(SimOptionErrors, AreRefusedOnStderrWithANonZeroExit) {
    const Refusal& c = GetParam();
    const Outcome r = Armorfall(std::string(c.args) + " --quiet --json");
    // A crash would give a code other than 0 as well, so it is the message below that shows the
    // options were refused for the expected reason.
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " printed: " << r.out;
}

// 18446744073709551616 is 2^64, one more than a 64-bit seed can hold, so it must be refused rather
// than wrap round to 0. A nan compares false with everything, so a plain "not above 0" test
// written as <= 0 would let it through. The case names come from args with the punctuation dropped
// and must stay unique: a "--seed 1" added here would clash with "--seed -1", since both give
// "seed_1".
INSTANTIATE_TEST_SUITE_P(
    Sim, SimOptionErrors,
    ::testing::Values(Refusal{"--mode arcade", "--mode must be missions, battlefield, tutorial or multiplayer"},
                      Refusal{"--mode missions", "needs --mission"},
                      Refusal{"--mode missions --mission 0", "--mission counts from 1"},
                      Refusal{"--mode missions --mission 999", "there is no mission 999"},
                      Refusal{"--mode missions --mission 2 --map Steppe", "--size and --map are for --mode battlefield"},
                      Refusal{"--mission 2", "--mission is for --mode missions"},
                      Refusal{"--size Huge", "--size must be One, Two, Three or Four"},
                      Refusal{"--map Atlantis", "there is no map 'Atlantis'"},
                      Refusal{"--side Neutral", "--side must be AntiNazy or Nazy"},
                      Refusal{"--seed -1", "--seed: must be a whole number"},
                      Refusal{"--seed 18446744073709551616", "--seed: must be a whole number"},
                      Refusal{"--time-limit 0", "--time-limit must be a number of seconds above 0"},
                      Refusal{"--time-limit nan", "--time-limit must be a number of seconds above 0"},
                      Refusal{"--frobnicate", "--frobnicate"},
                      Refusal{"--mode tutorial --map Steppe", "--map is not for --mode tutorial"},
                      Refusal{"--mode tutorial --mission 1", "--mission is not for --mode tutorial"},
                      Refusal{"--mode tutorial --nav-cache /tmp", "--nav-cache is not for --mode tutorial"},
                      Refusal{"--mode tutorial --side Neutral", "--side must be AntiNazy or Nazy"},
                      Refusal{"--mode tutorial --time-limit -3", "--time-limit must be a number of seconds above 0"}),
    [](const auto& info) { return af::test::CaseName(info.param.args); });

// The tutorial as support runs it: one JSON object with every lesson's marker and time, the
// win, and the gold untouched; its progress lines on stderr name each marker as it comes.
TEST(SimCli, TheTutorialPrintsItsLessonsInOrderAndPaysNothing) {
    // Both streams share the pipe here and --quiet is left out, so the progress lines come before
    // the JSON. Parsing therefore starts at the first brace, and it also fails if any text follows
    // the object.
    const Outcome r = Armorfall("--mode tutorial --side Nazy --seed 2 --json", "", "2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    const size_t brace = r.out.find('{');
    ASSERT_NE(brace, std::string::npos) << r.out;
    for (const char* line : {"tutorial t=1.00s 1\n", " BOT FIRE\n", " TUTOR COMPLETE\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in " << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out.substr(brace));
    EXPECT_EQ(j["result"], "win");
    EXPECT_EQ(j["mode"], "tutorial");
    EXPECT_EQ(j["side"], "Nazy");
    std::vector<std::string> markers;
    // Times may repeat but not go back. After the loop this holds the last lesson's time, which
    // must also be the length of the whole run.
    double last = 0;
    for (const auto& lesson : j["lessons"]) {
        markers.push_back(lesson["marker"]);
        EXPECT_GE(lesson["seconds"].get<double>(), last);
        last = lesson["seconds"].get<double>();
    }
    EXPECT_EQ(markers, (std::vector<std::string>{"1", "2", "3", "BOT FIRE", "4", "5", "TUTOR COMPLETE"}));
    EXPECT_EQ(j["simSeconds"].get<double>(), last);
    EXPECT_EQ(j["goldBefore"], j["goldAfter"]);
}

TEST(SimCli, TheSameSeedPrintsTheSameResultAndLeavesNoFolderBehind) {
    const fs::path scratch = fs::temp_directory_path() / ("armorfall-sim-cli-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "tmp");
    // The default data folder is a temporary one: nothing may reach the player's folder, and
    // the temporary one must be gone afterwards.
    const std::string environment = "TMPDIR='" + (scratch / "tmp").string() + "' XDG_DATA_HOME='" +
                                    (scratch / "home").string() + "' HOME='" + (scratch / "home").string() + "'";
    // The limit of 2 s stops the battle early, hence the "timeout" expected below with simSeconds
    // at 2 or a little more.
    const std::string args = "--mode battlefield --size One --map Steppe --seed 3 --time-limit 2 --json --quiet";
    const Outcome first = Armorfall(args, environment, "2>/dev/null");
    const Outcome second = Armorfall(args, environment, "2>/dev/null");
    ASSERT_EQ(first.code, 0) << first.out;
    ASSERT_EQ(second.code, 0) << second.out;

    nlohmann::json a = nlohmann::json::parse(first.out);
    nlohmann::json b = nlohmann::json::parse(second.out);
    for (const char* key : {"result", "mode", "mission", "map", "seed", "simSeconds", "enemiesDestroyed",
                            "alliesDestroyed", "shotsFired", "hits", "goldBefore", "goldAfter", "stateHash"})
        EXPECT_TRUE(a.contains(key)) << key;
    EXPECT_EQ(a["result"], "timeout");
    EXPECT_EQ(a["mode"], "battlefield");
    EXPECT_EQ(a["map"], "Steppe");
    EXPECT_EQ(a["seed"], 3);
    EXPECT_GE(a["simSeconds"].get<double>(), 2.0);
    // Wall-clock times differ from run to run, so they are taken out; all the other keys, the
    // state hash among them, must be equal.
    for (auto* j : {&a, &b}) {
        j->erase("wallSeconds");
        j->erase("battleWallSeconds");
    }
    EXPECT_EQ(a, b);

    // The test never creates "home", so its mere existence would mean a run wrote there. It did
    // create "tmp", which must therefore be empty rather than absent.
    EXPECT_FALSE(fs::exists(scratch / "home"));
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
    fs::remove_all(scratch);
}

TEST(SimCli, ASaveThatFailsExitsNonZeroAndReportsTheGoldOnDisk) {
    const fs::path dir = fs::temp_directory_path() / ("armorfall-sim-save-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / Catalogue::FileName);
        SaveDataContainer save(dir, nullptr);
        save.SetPlayerData(&record);
        // Set after SetPlayerData: the save reads the record through the pointer it was given, so
        // the record has to outlive it.
        record.gold = 168;
        ASSERT_TRUE(save.Save());
    }
    // A folder where the sim's save writes its temporary file (named after the process, which
    // the shell's exec keeps), so the battle's save fails as on a full disk.
    const std::string file = (dir / "ArmorfallVex_v_0_1.dat").string();
    // This goes where the environment normally does, in front of the program's path. The quote
    // closes before $$ so that the shell expands it: process 4321 makes a folder ending in
    // ".dat.tmp-4321". Without exec the program could run as a child with another number, and its
    // save would not meet the folder.
    const std::string blockAndRun = "mkdir '" + file + ".tmp-'$$ && exec";
    const Outcome r = Armorfall("--mode battlefield --size One --map Steppe --seed 3 --json --quiet --data-dir '" +
                                    dir.string() + "'",
                                blockAndRun, "2>/dev/null");
    EXPECT_NE(r.code, 0) << r.out;
    // The result is printed even though the save failed, so a script can read the reason from the
    // JSON and not just from the exit code.
    nlohmann::json j = nlohmann::json::parse(r.out);
    ASSERT_NE(j["result"], "timeout") << "the case needs a battle that ends (and saves)";
    EXPECT_EQ(j["saved"], false);
    EXPECT_NE(j["saveError"].get<std::string>().find("cannot create"), std::string::npos) << j.dump();
    EXPECT_EQ(j["goldOnDisk"], 168.0);
    EXPECT_EQ(j["goldBefore"], 168.0);
    // A win raises the gold in memory only: goldAfter goes above 168 while goldOnDisk stays at
    // 168.
    if (j["result"] == "win") {
        EXPECT_GT(j["goldAfter"].get<double>(), 168.0);
    }
    EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(file).Gold, 168.0f) << "the old save is kept";
    fs::remove_all(dir);
}

TEST(SimCli, TheSummaryDescribesABattlefieldByItsMapAndAreaAndAMissionByItsNumber) {
    const Outcome field = Armorfall("--mode battlefield --size One --map Steppe --seed 3 --time-limit 1 --quiet", "",
                                    "2>/dev/null");
    ASSERT_EQ(field.code, 0) << field.out;
    const std::string first = field.out.substr(0, field.out.find('\n'));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The area's number is left open.
    EXPECT_EQ(first.rfind("TIMEOUT on Steppe, area Area_", 0), 0u) << first;
    EXPECT_EQ(first.find("mission"), std::string::npos) << first;
    EXPECT_EQ(field.out.find("<b>"), std::string::npos) << field.out;

    const Outcome mission = Armorfall("--mode missions --mission 2 --seed 3 --time-limit 1 --quiet --json", "",
                                      "2>/dev/null");
    ASSERT_EQ(mission.code, 0) << mission.out;
    const nlohmann::json j = nlohmann::json::parse(mission.out);
    // The mission comes back as it was typed, counted from 1.
    EXPECT_EQ(j["mission"], 2);
    EXPECT_TRUE(j["area"].is_string()) << j.dump();
    // The same battle without --json, to read the summary written for people.
    const Outcome text = Armorfall("--mode missions --mission 2 --seed 3 --time-limit 1 --quiet", "", "2>/dev/null");
    EXPECT_NE(text.out.find("(missions, mission 2, seed 3)"), std::string::npos) << text.out;
}
