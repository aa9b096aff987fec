#pragma once
// The lab's report: reads a run's battles.jsonl (our workers' lines, or plain `armorfall sim
// --json` lines from GNU parallel) and writes an HTML page with PNG plots a designer reads at a
// glance: win rate per side, map, size and player's tank type with 95 % Wilson intervals, the
// battle length and the time to the first kill, shots and hit rate per tank type, armour taken
// off per tank type against its price, stuck tanks, battles that ran into the time limit, the
// autopilot against the brain, and the failed workers.
#include <cstddef>
#include <filesystem>

namespace lab {

struct ReportSummary {
    std::size_t battles = 0, failed = 0, unreadable = 0;
    std::filesystem::path page;
};

// Throws std::runtime_error when the folder holds no battles.jsonl or the report cannot be
// written.
ReportSummary WriteReport(const std::filesystem::path& runFolder, const std::filesystem::path& reportFolder);

} // namespace lab
