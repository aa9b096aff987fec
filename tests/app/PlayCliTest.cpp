// `armorfall play` and `scripts/play` as a player runs them: the battle's options are checked as
// `sim` checks them, before any window opens, and without a display the same battle is played
// headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/RunCommand.h"

namespace fs = std::filesystem;

namespace {

using Result = af::test::CommandOutput;
using af::test::RunCommand;

// The quotes keep a build path with spaces as one shell word. They also work after an equals sign,
// which is how the scripts/play test passes this text as ARMORFALL_BIN.
std::string Armorfall() { return "'" + std::string(ARMORFALL_TEST_BIN) + "/armorfall'"; }

// A command line that must fail, with the text that must explain why. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct Refusal {
    const char* name;
    // Pasted into the shell command without quotes, so "--mode missions --mission 0" reaches the
    // program as four separate arguments.
    const char* args;
    // Looked for as a substring of stderr, so an entry may stop early, as the list of maps does
    // after Forest.
    const char* says;
};

class PlayOptionErrors : public ::testing::TestWithParam<Refusal> {};

} // namespace

TEST_P(PlayOptionErrors, AreRefusedBeforeAnyWindowOpens) {
    // The redirections in the command below work from left to right: stderr first takes over the
    // captured stream, then stdout alone is thrown away. In the opposite order both would be
    // discarded and r.out would be empty.
    const Refusal& c = GetParam();
    // A video driver that has no window to give: a refusal must come before one is asked for.
    const Result r = RunCommand("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + Armorfall() + " play " + c.args +
                         " --data-dir /nonexistent/af-play-options 2>&1 >/dev/null");
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " printed: " << r.out;
    // A plain search for the word, so a refusal whose own wording contained "window" would fail
    // here too.
    EXPECT_EQ(r.out.find("window"), std::string::npos) << c.args << " printed: " << r.out;
    // The limit keeps a refusal to a line or two; a full usage text printed along with the reason
    // would go past it.
    EXPECT_LT(r.out.size(), 200u) << "a short message: " << r.out;
}

// 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit seed can hold, so it
// must be refused rather than wrap to 0. "--mission 2" comes without a mode on purpose: the option
// is refused unless missions are asked for. A new row needs a name not used above.
INSTANTIATE_TEST_SUITE_P(
    Play, PlayOptionErrors,
    ::testing::Values(Refusal{"NegativeSeed", "--seed -1", "--seed: must be a whole number"},
                      Refusal{"SeedTooLarge", "--seed 18446744073709551616", "--seed: must be a whole number"},
                      Refusal{"MissionZero", "--mode missions --mission 0", "--mission counts from 1, got 0"},
                      Refusal{"NegativeMission", "--mode missions --mission -4", "--mission counts from 1, got -4"},
                      Refusal{"MissionPastTheList", "--mode missions --mission 999", "there is no mission 999"},
                      Refusal{"UnknownMap", "--map Atlantis", "there is no map 'Atlantis' (maps: Forest"},
                      Refusal{"UnknownSize", "--size Huge", "--size must be One, Two, Three or Four"},
                      Refusal{"UnknownSide", "--side Neutral", "--side must be AntiNazy or Nazy"},
                      Refusal{"MissionOnTheBattlefield", "--mission 2", "--mission is for --mode missions"},
                      Refusal{"UnknownMode", "--mode arcade", "--mode must be missions, battlefield, tutorial or multiplayer"},
                      Refusal{"MapInTheTutorial", "--mode tutorial --map Steppe", "--map is not for --mode tutorial"},
                      Refusal{"SizeInTheTutorial", "--mode tutorial --size One", "--size is not for --mode tutorial"},
                      Refusal{"RecordTheTutorial", "--mode tutorial --record x.afreplay",
                              "--record is not for --mode tutorial"},
                      Refusal{"AScriptWithABattle", "--script x.txt --mode missions", "--script starts in the menu"},
                      Refusal{"AScriptThatIsNotThere", "--script /nonexistent/walk.txt", "cannot read the script"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tutorial without a window is the tutorial's sim: its pilot plays it through to its win.
TEST(PlayHeadless, TheTutorialIsPlayedThroughByItsPilot) {
    // The process id keeps test programs running at the same time out of each other's folders.
    // Clearing the folder first matters because ids are reused and an earlier run may have left a
    // save there.
    const fs::path scratch = fs::temp_directory_path() / ("af-play-tutorial-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const Result r = RunCommand(Armorfall() + " play --headless --mode tutorial --side Nazy --seed 4 --data-dir '" +
                                (scratch / "data").string() + "' 2>/dev/null");
    EXPECT_EQ(r.code, 0) << r.out;
    // Side and seed are repeated from the command line, which shows that both options reached the
    // tutorial.
    EXPECT_NE(r.out.find("TUTORIAL COMPLETE on the Nazy side (seed 4)"), std::string::npos) << r.out;
    // A separate line of output: "TUTOR COMPLETE" is not contained in "TUTORIAL COMPLETE", so
    // neither check can pass on the other's text.
    EXPECT_NE(r.out.find("TUTOR COMPLETE"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(scratch / "data" / "ArmorfallVex_v_0_1.dat")) << "the tutorial saves nothing";
    fs::remove_all(scratch);
}

TEST(ScriptsPlay, WithoutADisplayPlaysTheSameBattleHeadlessAndSaysWhatItIgnores) {
    const fs::path scratch = fs::temp_directory_path() / ("af-scripts-play-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    // Made in advance so that a screenshot could be written. Its absence at the end then means the
    // option was ignored, not that its folder did not exist.
    fs::create_directories(scratch);
    // The scripts folder is found as a sibling of the assets folder. This relies on the assets
    // path having no trailing slash, since parent_path would then strip just the slash.
    const fs::path script = fs::path(ARMORFALL_TEST_ASSETS).parent_path() / "scripts" / "play";
    // `armorfall play --mode missions` plays mission 1; the window's options mean nothing here.
    const std::string args = "--mode missions --seed 3 --frames 300 --screenshot '" + (scratch / "shot.png").string() +
                             "' --width 800 --data-dir '" + (scratch / "data").string() + "'";
    // Unsetting the display variables makes a developer's desktop look like a machine without a
    // screen; otherwise the script could find a display there.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ARMORFALL_BIN=" + Armorfall() + " ";
    // The command runs twice because a run captures one stream: first stdout for the battle's
    // result, then stderr for the notice. Both runs use the same data folder, so the second starts
    // with whatever the first left in it.
    const Result out = RunCommand(env + "'" + script.string() + "' " + args + " 2>/dev/null");
    const Result err = RunCommand(env + "'" + script.string() + "' " + args + " 2>&1 >/dev/null");
    EXPECT_EQ(out.code, 0) << out.out << err.out;
    EXPECT_NE(out.out.find("(missions, mission 1, seed 3) after"), std::string::npos) << out.out;
    // The options are expected in the notice's own order, not the order typed: --width comes last
    // on the command line and first here.
    EXPECT_NE(err.out.find("ignoring --width, --frames, --screenshot"), std::string::npos) << err.out;
    EXPECT_FALSE(fs::exists(scratch / "shot.png"));
    fs::remove_all(scratch);
}
