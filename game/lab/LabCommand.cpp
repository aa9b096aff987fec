/*
 * Turns the command line into a run of the battle lab. The constructor binds the options to
 * members, the CLI parser fills them, and Run then either reports on an existing folder or plays a
 * grid. The grid path checks the choices, builds the jobs, writes them to worklist.txt, hands them
 * to RunJobs and reports on the results. Bad input travels as std::invalid_argument up to Run,
 * which turns exceptions into exit codes.
 */
#include "LabCommand.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <CLI/CLI.hpp>

#include "LabGrid.h"
#include "LabReport.h"
#include "LabRunner.h"
#include "game/app/AppPaths.h"

namespace lab {
namespace {

// Reuses ParseSeeds for the A..B syntax and replaces its message, which would name --seeds. For
// example "2..4" gives 2, 3, 4 and "7" gives 7. A 0 gets through here and is turned down by
// BuildGrid, which knows the real mission count.
std::vector<int> ParseMissions(const std::vector<std::string>& values) {
    std::vector<int> out;
    for (const std::string& v : values) {
        std::uint64_t a = 0, b = 0;
        try {
            ParseSeeds(v, a, b);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument("--missions takes numbers from 1 or ranges A..B, got '" + v + "'");
        }
        // Checked before the loop so that a huge range cannot fill memory, and so that the cast to
        // int fits.
        if (b > 1000) throw std::invalid_argument("--missions: there is no mission " + std::to_string(b));
        for (std::uint64_t m = a; m <= b; ++m) out.push_back(static_cast<int>(m));
    }
    return out;
}

} // namespace

// The options hold references to this object's members, so it must stay at the same address until
// parsing is done. Defaults shown in the help come from the member initialisers.
LabCommandLine::LabCommandLine(CLI::App& cli) {
    command = cli.add_subcommand("lab", "Play a grid of headless battles in parallel and report on them");
    command->require_subcommand(0, 1);
    command->add_option("--maps", maps, "Battlefield maps (default: all)")->delimiter(',');
    command->add_option("--sizes", sizes, "Battlefield sizes: One, Two, Three, Four (default: all)")->delimiter(',');
    command->add_option("--missions", missions,
                        "Campaign missions, numbers or ranges A..B (given alone: missions only, no battlefield)")
        ->delimiter(',');
    command->add_option("--sides", sides, "The player's sides: AntiNazy, Nazy (default: both)")->delimiter(',');
    command->add_option("--tanks", tanks,
                        "Tank choices, each a grid point: random, or WHO=TANK[,WHO=TANK] with WHO player, allies or "
                        "enemies and TANK a name or * for every tank of that side (default: random)");
    command->add_option("--player", pilots, "Who plays the player's tank: autopilot, ai, or both (default: autopilot)")
        ->delimiter(',');
    command->add_option("--seeds", seeds, "Seeds A..B")->capture_default_str();
    command->add_option("--time-limit", timeLimit, "Simulated seconds per battle")->capture_default_str();
    command->add_option("--battle-timeout", battleTimeout, "Wall seconds before a worker is stopped and its battle failed")
        ->capture_default_str();
    command->add_option("--jobs,-j", jobs, "Worker processes at once (default: the number of cores)");
    command->add_option("--out", out, "The run's folder: worklist.txt, battles.jsonl, navcache/, report/")
        ->capture_default_str();
    command->add_option("--assets", assetDir, app::AssetOptionHelp);
    command->add_flag("--list-only", listOnly, "Only write the work list (for GNU parallel or a scheduler)");
    command->add_flag("--no-report", noReport, "Do not write the report at the end");
    report = command->add_subcommand("report", "Write the report (HTML and PNG plots) of a run's folder");
    report->add_option("dir", reportDir, "The run's folder (holding battles.jsonl)")->required();
}

bool LabCommandLine::Parsed() const { return command->parsed(); }

// Exit codes: 2 for a choice the user must correct, 1 for other errors or failed battles, 0 for
// success.
int LabCommandLine::Run() {
    try {
        if (report->parsed()) return RunReport(reportDir);
        return RunGrid();
    } catch (const std::invalid_argument& e) {
        std::cerr << "armorfall lab: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "armorfall lab: " << e.what() << "\n";
        return 1;
    }
}

int LabCommandLine::RunReport(const std::string& folder) {
    const ReportSummary s = WriteReport(folder, folder + "/report");
    std::cout << "armorfall lab: report of " << s.battles << " battles (" << s.failed << " failed) in " << s.page.string()
              << "\n";
    return 0;
}

int LabCommandLine::RunGrid() {
    namespace fs = std::filesystem;
    // Written as !(x > 0) so that NaN is rejected as well; infinity needs the separate test.
    if (!(timeLimit > 0) || !std::isfinite(timeLimit)) throw std::invalid_argument("--time-limit must be above 0 seconds");
    if (!(battleTimeout > 0)) throw std::invalid_argument("--battle-timeout must be above 0 seconds");
    GridChoice choice;
    choice.maps = maps;
    choice.sizes = sizes;
    choice.sides = sides;
    choice.tanks = tanks;
    choice.pilots = pilots;
    choice.missions = ParseMissions(missions);
    // Missions given alone switch the battlefield off. "--missions 3" plays only mission 3, while
    // "--missions 3 --sizes One" plays both kinds.
    choice.battlefield = choice.missions.empty() || !maps.empty() || !sizes.empty();
    choice.timeLimit = timeLimit;
    ParseSeeds(seeds, choice.firstSeed, choice.lastSeed);
    const fs::path assets = app::AssetFolder(assetDir);
    const GameFacts facts = GameFacts::Load(assets);

    fs::create_directories(out);
    // Made absolute because the path goes into every job's --nav-cache, and the work list may be
    // run from another directory.
    const fs::path folder = fs::absolute(out);
    const std::vector<Job> grid = BuildGrid(choice, facts, (folder / "navcache").string());
    if (grid.empty()) throw std::invalid_argument("the grid holds no battle (is the player's tank of the chosen side?)");
    {
        // The inner scope closes the list before the workers start or the command returns.
        std::ofstream list(folder / "worklist.txt", std::ios::trunc);
        for (const Job& j : grid) list << j.line << "\n";
        if (!list) throw std::runtime_error("cannot write " + (folder / "worklist.txt").string());
    }
    if (listOnly) {
        std::cout << "armorfall lab: " << grid.size() << " battles in " << (folder / "worklist.txt").string() << "\n";
        return 0;
    }
    RunOptions o;
    // The link names the running binary, so the workers are this same program wherever it was
    // started from.
    o.program = fs::read_symlink("/proc/self/exe");
    o.results = folder / "battles.jsonl";
    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is used.
    o.jobs = jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    o.battleTimeout = battleTimeout;
    o.progress = &std::cerr;
    o.progressIsTerminal = ::isatty(2);
    const RunSummary s = RunJobs(grid, o);
    std::cout << "armorfall lab: " << s.done << " battles played, " << s.failed << " failed, " << s.skipped
              << " already in " << o.results.string() << "; " << std::fixed << std::setprecision(1) << s.wallSeconds
              << " s with " << o.jobs << " workers";
    // Failed battles count too, since they also used worker time: 90 done and 10 failed in 1200
    // worker seconds are 100 battles in 20 minutes, or 5.0.
    if (s.workerSeconds > 0)
        std::cout << " (" << std::setprecision(1) << (s.done + s.failed) / (s.workerSeconds / 60) << " battles per core-minute)";
    std::cout << "\n";
    if (!noReport) RunReport(folder.string());
    return s.failed > 0 ? 1 : 0;
}

} // namespace lab
