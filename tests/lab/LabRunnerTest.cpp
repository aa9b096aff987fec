// The lab's workers, played by small shell scripts so every way a worker can end is at hand: a
// result, a crash, a non-zero exit, no result, a hang. Each ends as exactly one line, failures
// with their reason and error output, and a second run plays only what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/lab/LabRunner.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Drives RunJobs with /bin/sh as the worker program, so a job's arguments are simply -c and a
// script. Each job's line is its identity: it is stored as the command field of one JSON line in
// the results file, and a later run skips the commands it finds there. The tests therefore look at
// both the returned summary and the file, and reuse the same file to check a second run.
lab::Job Script(const std::string& line, const std::string& script) {
    lab::Job j;
    j.args = {"-c", script};
    j.line = line;
    j.map = "Steppe";
    return j;
}

// Parsing throws on a broken line, so this serves only files in which every line must be whole.
std::vector<nlohmann::json> Lines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

} // namespace

TEST(LabRunner, EveryWayAWorkerEndsIsOneLineAndOnlyResultsCountAsResults) {
    af::test::ScratchFolder folder;
    // In the crash script $$ is the shell's own process id, so the worker itself dies. In the hang
    // script exec replaces the shell with sleep, so stopping the worker stops the sleep as well
    // and leaves no child behind.
    const std::vector<lab::Job> jobs = {
        Script("good", R"(echo '{"result":"win","simSeconds":12}')"),
        Script("crash", "echo 'about to fall over' >&2; kill -SEGV $$"),
        Script("exit", "echo 'armorfall sim: no such map' >&2; exit 2"),
        Script("silent", "echo 'not json'"),
        Script("hang", "echo 'waiting' >&2; exec sleep 30"),
        Script("also good", R"(echo '{"result":"lose"}')"),
    };
    lab::RunOptions o;
    o.program = "/bin/sh";
    o.results = folder.Path() / "battles.jsonl";
    o.jobs = 3;
    // Long enough for the quick scripts, and far below the 30 seconds of the hanging one.
    o.battleTimeout = 1.5;
    const lab::RunSummary s = lab::RunJobs(jobs, o);
    EXPECT_EQ(s.total, 6u);
    EXPECT_EQ(s.done, 2u);
    EXPECT_EQ(s.failed, 4u);
    EXPECT_EQ(s.skipped, 0u);

    // Three workers run at once, so lines are written in no fixed order and are looked up by
    // command. Two lines for one command would fold into one entry here; the count of 7 lines at
    // the end covers that.
    std::map<std::string, nlohmann::json> byCommand;
    for (const nlohmann::json& j : Lines(o.results)) byCommand[j["command"]] = j;
    ASSERT_EQ(byCommand.size(), 6u);
    EXPECT_EQ(byCommand["good"]["result"], "win");
    EXPECT_EQ(byCommand["good"]["simSeconds"], 12);
    EXPECT_FALSE(byCommand["good"].contains("failed"));
    struct Failure {
        const char* command;
        const char* reason;
        const char* stderrHas;
    };
    // Signal 11 is SIGSEGV. The reason has to name the particular cause, and what the worker wrote
    // to its error output has to be kept even when it was stopped by the time-out.
    for (const Failure& f : {Failure{"crash", "signal 11", "about to fall over"},
                             Failure{"exit", "exited with status 2", "no such map"},
                             Failure{"silent", "printed no result", ""},
                             Failure{"hang", "time-out of 1.5 s", "waiting"}}) {
        const nlohmann::json& j = byCommand[f.command];
        EXPECT_EQ(j["failed"], true) << f.command;
        EXPECT_FALSE(j.contains("result")) << f.command;
        EXPECT_NE(j["reason"].get<std::string>().find(f.reason), std::string::npos) << f.command << ": " << j["reason"];
        EXPECT_NE(j["stderr"].get<std::string>().find(f.stderrHas), std::string::npos) << f.command;
    }

    // A second run with one more battle plays that one only.
    std::vector<lab::Job> more = jobs;
    more.push_back(Script("new", R"(echo '{"result":"timeout"}')"));
    const lab::RunSummary again = lab::RunJobs(more, o);
    // All six are skipped, the four failures included: a failed battle has its line and is not
    // tried again. Only the new one runs, which makes 6 + 1 = 7 lines.
    EXPECT_EQ(again.skipped, 6u);
    EXPECT_EQ(again.done, 1u);
    EXPECT_EQ(Lines(o.results).size(), 7u);
}

TEST(LabRunner, ALineCutShortByAStopIsPlayedAgainAndTheFileStaysReadable) {
    af::test::ScratchFolder folder;
    const fs::path results = folder.Path() / "battles.jsonl";
    {
        std::ofstream out(results);
        // The second record has neither its closing brace nor a newline, as when a process is
        // stopped in the middle of writing.
        out << R"({"command":"first","result":"win"})" << "\n" << R"({"command":"second","res)";
    }
    EXPECT_EQ(lab::FinishedCommands(results), (std::vector<std::string>{"first"}));
    lab::RunOptions o;
    o.program = "/bin/sh";
    o.results = results;
    // The script for first would exit with 9 if it ran, so one skipped and one done show that it
    // did not.
    const lab::RunSummary s =
        lab::RunJobs({Script("first", "exit 9"), Script("second", R"(echo '{"result":"lose"}')")}, o);
    EXPECT_EQ(s.skipped, 1u);
    EXPECT_EQ(s.done, 1u);
    std::ifstream in(results);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // The cut line has to be ended before anything is appended: whole, cut, new makes three lines.
    // Otherwise the new record would be glued to the cut one and be unreadable too.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[2])["command"], "second") << "a whole line after the cut one";
}
