// `armorfall lab` as a designer runs it: a small grid played by our own workers into a run
// folder (work list, results, report with its plots), run again to no effect, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunCommand.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program through a shell and judges it by its exit code, its printed text and the
// files it leaves behind. Lab builds the command line and by default merges the error output into
// the normal output, so one string holds every message to search. The first test depends on its
// order: it plays a grid into a folder, plays it again to find everything done, then writes a bare
// work list beneath that folder. The folder names carry the process id so that test processes
// running together do not share one.
af::test::CommandOutput Lab(const std::string& args, const std::string& streams = "2>&1") {
    return af::test::RunCommand("'" + std::string(ARMORFALL_TEST_BIN) + "/armorfall' lab " + args + " " + streams);
}

// A file that cannot be opened counts as 0 lines, since the first read fails; a last line without
// a newline still counts.
size_t LineCount(const fs::path& file) {
    std::ifstream in(file);
    size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

} // namespace

TEST(LabCli, ASmallGridIsPlayedReportedAndNotPlayedTwice) {
    const fs::path run = fs::temp_directory_path() / ("af-lab-cli-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would hold finished battles, and the
    // first run would then skip them.
    fs::remove_all(run);
    // One map, one size, one side, two seeds and two tank choices make 1 * 1 * 1 * 2 * 2 = 4
    // battles.
    const std::string grid = "--maps Steppe --sizes One --sides AntiNazy --seeds 1..2 --tanks random --tanks player=KV-1 "
                             "--time-limit 15 --jobs 2 --out '" + run.string() + "'";
    const auto first = Lab(grid);
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("4 battles played, 0 failed"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("battles per core-minute"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("4/4 battles"), std::string::npos) << "the progress bar: " << first.out;
    EXPECT_EQ(LineCount(run / "worklist.txt"), 4u);
    ASSERT_EQ(LineCount(run / "battles.jsonl"), 4u);
    std::ifstream in(run / "battles.jsonl");
    std::string line;
    int kv1 = 0;
    while (std::getline(in, line)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        ASSERT_TRUE(j.contains("result")) << line;
        ASSERT_TRUE(j["tanks"].is_array());
        EXPECT_EQ(j["tanks"][0]["role"], "player");
        // The comparison adds 1 or 0, counting the battles whose first tank, the player's, is a
        // KV-1.
        kv1 += j["tanks"][0]["type"] == "KV-1";
        EXPECT_EQ(j["map"], "Steppe");
        EXPECT_EQ(j["size"], "One");
    }
    // The player=KV-1 choice gives one battle per seed, so two. The count also relies on the
    // random battles of seeds 1 and 2 not drawing a KV-1 for the player.
    EXPECT_EQ(kv1, 2);
    for (const char* file : {"index.html", "win-side.png", "win-tank.png", "length.png", "damage-price.png", "stuck.png"})
        EXPECT_TRUE(fs::exists(run / "report" / file)) << file;

    // The grid text is the same, so all four battles are recognised as already in the results and
    // nothing is added to the file.
    const auto again = Lab(grid + " --no-report");
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_NE(again.out.find("0 battles played, 0 failed, 4 already in"), std::string::npos) << again.out;
    EXPECT_EQ(LineCount(run / "battles.jsonl"), 4u);

    // The work list alone, for GNU parallel: a line is a command a shell runs as it stands.
    const auto list = Lab("--maps Ruins --sizes Two --seeds 1..3 --list-only --out '" + (run / "list").string() + "'");
    EXPECT_EQ(list.code, 0) << list.out;
    // No side is named, so both are taken: 1 map * 1 size * 2 sides * 3 seeds = 6 lines.
    EXPECT_EQ(LineCount(run / "list" / "worklist.txt"), 6u);
    EXPECT_FALSE(fs::exists(run / "list" / "battles.jsonl"));
    fs::remove_all(run);
}

TEST(LabCli, WhatCannotBeRunIsRefusedWithTheReason) {
    const fs::path empty = fs::temp_directory_path() / ("af-lab-empty-" + std::to_string(::getpid()));
    // The folder has to exist but hold nothing, so the report row fails for want of results and
    // not for want of a folder.
    fs::create_directories(empty);
    struct Case {
        std::string args;
        int code;
        const char* says;
    };
    // A wrong option ends with status 2 and names the option; a report without anything to report
    // on ends with 1.
    const Case cases[] = {
        {"--maps Atlantis --list-only --out '" + empty.string() + "'", 2, "--maps: there is no 'Atlantis'"},
        {"--seeds 5..1 --list-only --out '" + empty.string() + "'", 2, "--seeds must be A..B"},
        {"--missions x --list-only --out '" + empty.string() + "'", 2, "--missions takes numbers"},
        {"--time-limit 0 --out '" + empty.string() + "'", 2, "--time-limit must be above 0"},
        {"report '" + empty.string() + "'", 1, "there is no"},
    };
    for (const Case& c : cases) {
        const auto r = Lab(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    fs::remove_all(empty);
}
