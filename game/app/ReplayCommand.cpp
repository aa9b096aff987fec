/*
 * Turns the options of `replay` into one of three runs: a JSON description of the file, a headless
 * battle or the viewer's window. The constructor ties the options to members, CLI11 fills them
 * while parsing, and Run then picks the mode, so Parsed and Run mean something only after the
 * parse. The modes without a window decode the file here and turn a failure into one line on
 * stderr and exit code 1. The window mode only hands its settings to the viewer and returns the
 * viewer's code.
 */
#include "ReplayCommand.h"

#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "AppPaths.h"
#include "ReplayPlayback.h"
#include "SimCommand.h"
#include "StateHash.h"
#include "game/data/EnumTraits.h"
#include "platform/engine/Log.h"

#ifdef ARMORFALL_REPLAY_VIEWER
#include "game/app/window/ReplayViewer.h"
#endif

namespace app {

// CLI11 keeps references to these members and writes them during the parse, so this object must
// outlive the parse and stay at its address. The defaults shown in the help are the members'
// initial values.
ReplayCommandLine::ReplayCommandLine(CLI::App& cli) {
    command = cli.add_subcommand("replay", "Play a recorded battle again, in the window or headless");
    command->add_option("file", file, "The replay file (armorfall sim --record, or the data folder's replays/)")->required();
    command->add_flag("--headless", headless, "No window: play it as `armorfall sim` does and check the end state");
    command->add_flag("--info", info, "Print what the file holds (one JSON object) without playing it");
    command->add_flag("--json", json, "Headless: print the result as one JSON object on stdout");
    command->add_flag("--quiet", quiet, "Headless: only errors in the log");
    command->add_option("--nav-cache", navCacheDir, "Folder of the navigation meshes (as for armorfall sim)");
    command->add_option("--assets", assetDir, AssetOptionHelp);
    command->add_option("--width", width, "Window width in pixels")->check(CLI::Range(64, 16384))->capture_default_str();
    command->add_option("--height", height, "Window height in pixels")->check(CLI::Range(64, 16384))->capture_default_str();
    command->add_option("--speed", speed, "Playback speed at the start, 0.25 to 8")
        ->check(CLI::Range(0.25, 8.0))
        ->capture_default_str();
    // The smallest accepted count is 1, so a 0 in `frames` can only mean that the option was not
    // given.
    command->add_option("--frames", frames, "Window: show this many frames, then exit")->check(CLI::Range(1L, 10000000L));
    command->add_option("--screenshot", screenshot, "Window: write the last frame to this PNG file on exit");
    command->add_flag("--no-sound", noSound, "Window: do not open the sound device");
}

bool ReplayCommandLine::Parsed() const { return command->parsed(); }

// Exit code 0 needs both a battle that ran and an end that matches the recording. A battle that
// diverges still prints its result on stdout before the failure goes to stderr.
int ReplayCommandLine::RunHeadless() {
    af::Log::SetMinimumLevel(quiet || json ? af::LogLevel::Error : af::LogLevel::Warning);
    try {
        SimOptions o;
        o.playback = std::make_shared<ReplayPlayback>(ReadReplayFile(file));
        o.assetFolder = AssetFolder(assetDir);
        o.navCacheFolder = navCacheDir;
        SimResult r;
        bool matches = false;
        std::string divergence;
        // Refers into the playback object, which `o` keeps alive until the output below is
        // written.
        const Replay& recorded = o.playback->Recorded();
        {
            // The simulation lives only in this block, so what needs its engine is taken before it
            // goes.
            BattleSim sim(o);
            r = sim.Run();
            // EndMatches hashes the running battle and may fill in the divergence text, so it
            // comes after Run and before Divergence.
            matches = o.playback->EndMatches();
            divergence = o.playback->Divergence();
        }
        if (json) {
            // The result comes as JSON text and is parsed back so that the replay's own object can
            // be added to it.
            nlohmann::json j = nlohmann::json::parse(ResultJson(r));
            j["replay"] = {{"file", file},
                           {"matches", matches},
                           {"recordedHash", HashText(recorded.endHash)},
                           {"recordedResult", recorded.result},
                           {"checkpoints", recorded.checkpoints.size()},
                           {"checkpointsMatched", o.playback->CheckpointsMatched()},
                           {"divergence", divergence.empty() ? nlohmann::json(nullptr) : nlohmann::json(divergence)}};
            std::cout << j.dump() << "\n";
        } else {
            std::cout << ResultSummary(r) << (matches ? "  the replay ends in the recorded state " + HashText(r.stateHash)
                                                      : "  " + divergence)
                      << "\n";
        }
        if (!matches) {
            std::cerr << "armorfall replay: " << file << ": " << divergence << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "armorfall replay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Decodes the whole file, body included, so a damaged body fails here too. A file from another
// build is still described, as long as its format version is the one read here.
int ReplayCommandLine::PrintInfo() {
    try {
        const Replay r = ReadReplayFile(file);
        const ReplayStart& s = r.start;
        bool madeHere = true;
        try {
            // A mismatch in the build or in the game data gives false instead of ending the
            // command. Only ReplayError is caught here; any other exception reaches the outer
            // handler and exits with 1.
            ReplayPlayback::CheckMadeHere(r, AssetFolder(assetDir));
        } catch (const ReplayError&) {
            madeHere = false;
        }
        size_t repairs = 0;
        // The comparison adds 1 for a repair and 0 for anything else.
        for (const ReplayEvent& e : r.events) repairs += e.action == ReplayAction::Repair;
        double seconds = 0;
        for (const ReplayFrame& f : r.frames) seconds += f.dt;
        const nlohmann::json j = {
            {"build", r.buildId},
            {"madeByThisBuild", madeHere},
            {"mode", s.choice.mode == GameMode::Missions ? "missions" : "battlefield"},
            {"mission", s.choice.mode == GameMode::Missions ? s.choice.mission + 1 : s.currentMission + 1},
            {"map", s.choice.map},
            {"size", EnumName(s.choice.size)},
            {"side", EnumName(s.choice.side)},
            {"tanks", TankChoiceText(s.choice)},
            {"seed", s.seed},
            {"pilot", PilotName(s.pilot)},
            {"frames", r.frames.size()},
            {"realSeconds", seconds},
            {"steps", r.steps},
            {"commands", r.commands.size()},
            {"repairs", repairs},
            {"checkpoints", r.checkpoints.size()},
            {"result", r.result},
            {"endHash", HashText(r.endHash)}};
        std::cout << j.dump() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "armorfall replay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The order decides between flags given together: --info wins over --headless, and the window is
// what is left.
int ReplayCommandLine::Run() {
    if (info) return PrintInfo();
    if (headless) return RunHeadless();
#ifdef ARMORFALL_REPLAY_VIEWER
    ReplayViewerOptions o;
    o.file = file;
    o.assetFolder = AssetFolder(assetDir);
    o.width = width;
    o.height = height;
    o.speed = speed;
    o.frames = frames;
    o.screenshot = screenshot;
    o.audio = !noSound;
    return RunReplayViewer(o);
#else
    std::cerr << "armorfall replay: this build has no window; use --headless\n";
    return 1;
#endif
}

} // namespace app
