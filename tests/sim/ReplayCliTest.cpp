// `armorfall replay` from the command line: a recording of `armorfall sim --record` plays back
// headless to the sim's own state hash; a file that is no replay, or another build's, is refused
// with the reason and a non-zero exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The command line goes through a shell, so the program's path is quoted here and callers must
// quote the paths in args themselves. streams holds the redirections, which decide what ends up in
// the captured output.
af::test::CommandOutput Armorfall(const std::string& args, const std::string& streams) {
    return af::test::RunCommand("'" + std::string(ARMORFALL_TEST_BIN) + "/armorfall' " + args + " " + streams);
}

} // namespace

TEST(ReplayCli, ARecordingPlaysBackToTheSimsStateAndBadFilesAreRefused) {
    const af::test::ScratchFolder scratch;
    const std::string file = (scratch / "battle.afreplay").string();
    // Both runs get the same navigation cache inside the scratch folder, so neither relies on one
    // left behind by an earlier run.
    const std::string nav = " --nav-cache '" + (scratch / "nav").string() + "'";
    const auto sim = Armorfall("sim --size One --map Steppe --seed 3 --time-limit 4 --json --quiet --record '" + file +
                                   "'" + nav,
                               "2>/dev/null");
    // An ASSERT, because the output of a failed run need not be JSON and the parse below would
    // throw on it.
    ASSERT_EQ(sim.code, 0) << sim.out;
    const nlohmann::json live = nlohmann::json::parse(sim.out);

    const auto replay = Armorfall("replay '" + file + "' --headless --json" + nav, "2>/dev/null");
    ASSERT_EQ(replay.code, 0) << replay.out;
    const nlohmann::json again = nlohmann::json::parse(replay.out);
    EXPECT_EQ(again["stateHash"], live["stateHash"]);
    EXPECT_EQ(again["simSeconds"], live["simSeconds"]);
    EXPECT_EQ(again["replay"]["matches"], true);
    EXPECT_EQ(again["replay"]["checkpointsMatched"], again["replay"]["checkpoints"]);
    // Without this, a recording with no checkpoints would pass the comparison above as 0 equal to
    // 0.
    EXPECT_GT(again["replay"]["checkpoints"].get<int>(), 10);

    const auto info = Armorfall("replay '" + file + "' --info", "2>/dev/null");
    ASSERT_EQ(info.code, 0) << info.out;
    const nlohmann::json about = nlohmann::json::parse(info.out);
    EXPECT_EQ(about["map"], "Steppe");
    EXPECT_EQ(about["seed"], 3);
    // The battle was recorded with a time limit of 4, and that limit is what ended it.
    EXPECT_EQ(about["result"], "timeout");
    EXPECT_EQ(about["madeByThisBuild"], true);
    EXPECT_EQ(about["endHash"], live["stateHash"]);

    // The same file from "another build": one letter of the id, which stands in the clear.
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure that byte 14, changed next, exists.
    ASSERT_GT(bytes.size(), 20u);
    // Picking between two letters guarantees a real change: an 'a' becomes 'b' and anything else
    // becomes 'a'.
    bytes[14] = bytes[14] == 'a' ? 'b' : 'a';
    // Both temporary streams close with their statements, so the files are complete before the
    // program reads them.
    std::ofstream(scratch / "other.afreplay", std::ios::binary) << bytes;
    std::ofstream(scratch / "junk.afreplay") << "no replay at all";
    struct Case {
        std::string args;
        const char* says;
    };
    // For the missing file only its name is looked for in the message. The junk file must be
    // refused by --info as well as by playback.
    for (const Case& c : {Case{"'" + (scratch / "other.afreplay").string() + "' --headless", "recorded by another build"},
                          Case{"'" + (scratch / "junk.afreplay").string() + "' --headless", "this is not a replay file"},
                          Case{"'" + (scratch / "missing.afreplay").string() + "' --headless", "missing.afreplay"},
                          Case{"'" + (scratch / "junk.afreplay").string() + "' --info", "this is not a replay file"}}) {
        // The order of the redirections matters: stderr first takes over the captured stdout, then
        // stdout itself is discarded, so r.out holds the error text alone. The other way round
        // both would be lost.
        const auto r = Armorfall("replay " + c.args, "2>&1 >/dev/null");
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}
