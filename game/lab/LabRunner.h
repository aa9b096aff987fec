#pragma once
// Runs the lab's work list on this machine: up to `jobs` worker processes at a time, each our
// own `armorfall sim ... --json` started with posix_spawn (no shell), its output and error
// streams read through pipes. Every battle ends as one line of DIR/battles.jsonl: the sim's JSON
// with the job's number and command, or, for a worker that crashed, exited non-zero, printed no
// result or ran past the time-out, a failure with the reason and the tail of its error stream,
// never counted as a result. Lines already in the file are skipped, so a stopped run goes on
// where it stopped. One battle per map runs first and alone on its map, so the navigation
// meshes are built once. A progress bar goes to stderr.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "LabGrid.h"

namespace lab {

struct RunOptions {
    std::filesystem::path program;  // the armorfall executable the workers run
    std::filesystem::path results;  // battles.jsonl
    int jobs = 1;
    double battleTimeout = 300;     // wall seconds before a worker is stopped
    std::ostream* progress = nullptr;
    bool progressIsTerminal = false;
};

struct RunSummary {
    std::size_t total = 0, skipped = 0, done = 0, failed = 0;
    double wallSeconds = 0;
    double workerSeconds = 0;  // summed wall time of the workers: the cost in core-seconds
};

// The commands already in a results file (done or failed).
std::vector<std::string> FinishedCommands(const std::filesystem::path& results);

// Throws std::runtime_error when the results file cannot be written or a worker cannot be
// started at all.
RunSummary RunJobs(const std::vector<Job>& jobs, const RunOptions& options);

} // namespace lab
