/*
 * Turns the `play` command line into one kind of run and returns its exit code. The constructor
 * binds the options to a heap-held set of values, the CLI parser fills them in and Run reads them,
 * so the calls must come in that order. Run rejects bad options first, then branches: a script
 * without a window, a battle without a window, or a window session that plays a script, the menu
 * or one battle. A build without the window ends at that last branch with a message. Bad options
 * give code 2; unreadable data or a session that does not open gives 1.
 */
#include "PlayCommand.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include <CLI/CLI.hpp>

#include "AppPaths.h"
#include "BattleRecording.h"
#include "BattleOptions.h"
#include "GameRuntime.h"
#include "MultiplayerSim.h"
#include "MenuScript.h"
#include "ScriptedPlay.h"
#include "SimCommand.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Log.h"

#ifdef ARMORFALL_PLAY_WINDOW
#include "game/app/window/PlaySession.h"
#endif

namespace app {

namespace {

// The options only a window uses; a battle without one says it ignores them.
constexpr const char* WindowOnlyOptions[] = {"--width",   "--height",   "--fullscreen", "--frames",  "--screenshot",
                                             "--shadows", "--no-vsync", "--no-sound",   "--no-hud",  "--autopilot",
                                             "--pause-at-end"};

// Returns the code it was given, so a caller can print the problem and leave in one statement.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "armorfall play: %s\n", message.c_str());
    return code;
}

} // namespace

// The parser keeps references to these members and writes to them when it parses, after the
// constructor has returned. They therefore need a fixed address, which the single heap allocation
// gives them.
struct PlayCommandLine::Values {
    // Stays null until the constructor has made the subcommand, because the battle options are
    // added to that subcommand.
    std::unique_ptr<BattleOptions> battle;
    std::string dataDir, assetDir;
    int width = 1280, height = 720;
    bool fullscreen = false;
    // 0 means no --frames was given. The option's range starts at 1, so a typed value can never be
    // mistaken for it.
    long frames = 0;
    std::string screenshot;
    std::string record;
    std::string shadows = "auto";
    bool autopilot = false;
    bool pauseAtEnd = false;
    bool noSound = false;
    bool noVsync = false;
    bool noHud = false;
    bool headless = false;
    std::string relay;
    int matchmakingSeconds = 120;
    std::string script;
};

PlayCommandLine::PlayCommandLine(CLI::App& cli) : values(new Values) {
    Values& v = *values;
    command = cli.add_subcommand("play", "Play in a window from the menu, or straight into a battle (keys, mouse, touch, "
                                         "gamepad)");
    // Adds the battle's own options, among them the --mode, --mission, --size and --map that Run
    // counts later. The default seed of 0 is the mark by which Run knows to take one from the
    // clock.
    v.battle = std::make_unique<BattleOptions>(
        command, BattleOptionDefaults{.mission = 1, .seed = 0, .seedHelp = "Random seed (default: from the clock)"});
    command->add_option("--data-dir", v.dataDir, "Folder of the save file and preferences");
    command->add_option("--assets", v.assetDir, AssetOptionHelp);
    // The default shown in the help is captured from the bound member at this call, so the member
    // must already hold it. An option that only a window uses also belongs in WindowOnlyOptions,
    // or a headless battle will not report that it ignores it.
    command->add_option("--width", v.width, "Window width in pixels")->check(CLI::Range(64, 16384))->capture_default_str();
    command->add_option("--height", v.height, "Window height in pixels")->check(CLI::Range(64, 16384))->capture_default_str();
    command->add_flag("--fullscreen", v.fullscreen, "Fill the screen");
    command->add_option("--frames", v.frames, "Play this many frames at a fixed step, then exit")
        ->check(CLI::Range(1L, 10000000L));
    command->add_option("--screenshot", v.screenshot, "Write the last frame to this PNG file on exit");
    command->add_option("--record", v.record,
                        "Record the first battle played (a battle option's, or one started from the menu) into this "
                        "replay file (armorfall replay FILE); every other battle of the missions and the battlefield "
                        "is recorded into the data folder's replays/");
    // Only these three words get through, which lets Run treat whatever is neither "on" nor "off"
    // as auto.
    command->add_option("--shadows", v.shadows, "auto (off under a software renderer), on or off")
        ->check(CLI::IsMember({"auto", "on", "off"}))
        ->capture_default_str();
    command->add_flag("--autopilot", v.autopilot, "The player's tank drives and fights by itself");
    command->add_flag("--pause-at-end", v.pauseAtEnd,
                      "With --frames: press Escape after the last frame (the screenshot shows the pause)");
    command->add_flag("--no-sound", v.noSound, "Do not open the sound device");
    command->add_flag("--no-vsync", v.noVsync, "Do not wait for the display between frames");
    command->add_flag("--no-hud", v.noHud, "Leave the HUD out of the picture");
    command->add_option("--relay", v.relay,
                        "Multiplayer: the relay as HOST:PORT (default: ARMORFALL_RELAY, the data folder's "
                        "network-settings.json, else a relay hosted by this game on port 5055)");
    command->add_option("--matchmaking-seconds", v.matchmakingSeconds,
                        "Multiplayer: the countdown of a room this game creates")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    command->add_flag("--headless", v.headless,
                      "No window: the same battle headless, the player's tank on the autopilot, printed as "
                      "`armorfall sim` prints it (the window's options are ignored); with --script, the "
                      "script without a window");
    command->add_option("--script", v.script,
                        "Play the menus from this script of steps (click, wait, until-visible, until-scene, "
                        "expect, autopilot, screenshot; docs/play.md)");
}

// The parser's options still refer to these values, so this object has to outlive the parsing.
PlayCommandLine::~PlayCommandLine() { delete values; }

bool PlayCommandLine::Parsed() const { return command->parsed(); }

// The order of the branches matters: a script with --headless is taken before the plain headless
// battle, and the window comes last, once every option has been accepted.
int PlayCommandLine::Run() {
    const Values& v = *values;
    // Every option is checked before anything is built, a window least of all.
    BattleChoice choice;
    std::uint64_t seed = 0;
    if (const std::string problem = v.battle->Read(choice, seed); !problem.empty()) return Fail(problem, 2);
    if (!v.record.empty() && choice.mode == GameMode::Tutorial) return Fail("--record is not for --mode tutorial", 2);
    const std::filesystem::path assets = AssetFolder(v.assetDir);
    // Two kinds of failure are kept apart here: a returned problem means the choice does not fit
    // the assets and gives 2, an exception means the assets could not be read and gives 1.
    try {
        if (const std::string problem = CheckBattleChoiceAgainstAssets(choice, assets); !problem.empty())
            return Fail(problem, 2);
    } catch (const std::exception& e) {
        return Fail(std::string("the game's data cannot be read: ") + e.what(), 1);
    }
    // Done once, before any branch, so each kind of run gets the same resolved seed. A typed seed
    // of 0 also ends up as the clock's.
    if (seed == 0) seed = static_cast<std::uint64_t>(std::time(nullptr));
    // A battle option names the battle to go straight into; without one the game opens its menu.
    const bool battleAsked =
        command->count("--mode") || command->count("--mission") || command->count("--size") || command->count("--map");
    // The relay options serve an online battle, named or chosen in the menu.
    if (battleAsked && choice.mode != GameMode::Multiplayer)
        for (const char* option : {"--relay", "--matchmaking-seconds"})
            if (command->count(option)) return Fail(std::string(option) + " is for --mode multiplayer", 2);
    // Declared outside the check because both the headless and the windowed script run use the
    // parsed steps.
    std::vector<ScriptStep> steps;
    const bool scripted = !v.script.empty();
    if (scripted) {
        if (battleAsked) return Fail("--script starts in the menu; choose the battle in the script", 2);
        if (command->count("--frames") || command->count("--screenshot"))
            return Fail("--script runs to its last step and writes its own screenshots; drop --frames and --screenshot",
                        2);
        // The whole script is parsed before a window or a runtime exists, so a mistake in its last
        // step is reported at once and not after the earlier steps have played.
        try {
            steps = ParseScriptFile(v.script);
        } catch (const ScriptError& e) {
            return Fail("script " + v.script + ": " + e.what(), 2);
        }
    }
    // Must stand before the plain headless test below, which would otherwise take --headless
    // --script as a single battle and never play the steps.
    if (v.headless && scripted) {
        RuntimeOptions ro;
        ro.dataFolder = DataFolder(v.dataDir);
        ro.assetFolder = assets;
        ro.seed = seed;
        af::Log::SetMinimumLevel(af::LogLevel::Warning);
        return RunScriptHeadless(steps, ro, v.autopilot, v.script, v.record);
    }
    if (v.headless) return RunHeadless(choice, seed);
#ifndef ARMORFALL_PLAY_WINDOW
    std::fputs("armorfall: this build has no window (configured with ARMORFALL_WINDOW=OFF); "
               "`armorfall play --headless` plays the battle without one.\n",
               stderr);
    // Reached only after all the checks above, so a wrong option gives the same message and code 2
    // in a build without a window.
    return 1;
#else
    PlayOptions o;
    o.choice = choice;
    o.seed = seed;
    o.dataFolder = DataFolder(v.dataDir);
    o.assetFolder = assets;
    o.width = v.width;
    o.height = v.height;
    o.fullscreen = v.fullscreen;
    o.vsync = !v.noVsync;
    o.frames = v.frames;
    o.screenshot = v.screenshot;
    o.shadows = v.shadows == "on" ? ShadowChoice::On : v.shadows == "off" ? ShadowChoice::Off : ShadowChoice::Auto;
    o.autopilot = v.autopilot;
    o.pauseAtEnd = v.pauseAtEnd;
    o.audio = !v.noSound;
    o.hideHud = v.noHud;
    o.relay = v.relay;
    o.matchmakingSeconds = v.matchmakingSeconds;
    o.recordFile = v.record;
    // A screenshot is written on exit, so without a frame count the run is cut to a single frame:
    // --screenshot alone plays 1 frame, while with --frames 300 it stays at 300 and shows the last
    // of them.
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;

    o.scripted = scripted;
    std::string error;
    auto session = PlaySession::Open(o, &error);
    if (!session) return Fail(error, 1);
    // The first battle played goes into --record's file: the option's, or one started from the menu.
    if (scripted) return FinishRecording(*session->Recording(), session->RunScript(steps, v.script), "armorfall play");
    // With no battle named the session opens the menu, and `choice`, which holds only defaults, is
    // not started.
    if (!battleAsked) {
        const int code = FinishRecording(*session->Recording(), session->RunMenu(), "armorfall play");
        if (code == 0 && !o.screenshot.empty()) std::printf("armorfall play: wrote %s\n", o.screenshot.c_str());
        return code;
    }
    // The description below reads the session's map and player record, so the battle has to be
    // started first.
    if (!session->StartBattle(o.choice, &error)) return Fail(error, 1);
    if (choice.mode == GameMode::Multiplayer) {
        std::fprintf(stderr, "armorfall play: an online battle on the %s side\n",
                     choice.side == Tank::AllyType::Nazy ? "Nazy" : "AntiNazy");
    } else if (choice.mode == GameMode::Tutorial) {
        std::fprintf(stderr, "armorfall play: the tutorial on the %s side (seed %llu)\n",
                     choice.side == Tank::AllyType::Nazy ? "Nazy" : "AntiNazy", static_cast<unsigned long long>(seed));
    } else {
        const PlayerData& record = session->Runtime().Record();
        // Only the missions mode takes its entry from the options; the remaining mode uses the
        // player's current one. The entry counts from 0 and is described from 1, so entry 0 reads
        // missions[0] and is printed as 1.
        const int entry = choice.mode == GameMode::Missions ? choice.mission : record.currentMission;
        const AreaType area = record.missions[static_cast<size_t>(entry)].areaType;
        std::fprintf(stderr, "armorfall play: the battle %s\n",
                     BattleDescription(choice.mode, entry + 1, session->MapKey(), area, seed).c_str());
    }
    const int code = FinishRecording(*session->Recording(), session->Run(), "armorfall play");
    // The file is announced only when the run and its recording ended with code 0.
    if (code == 0 && !o.screenshot.empty()) std::printf("armorfall play: wrote %s\n", o.screenshot.c_str());
    return code;
#endif
}

// Picks between the online match and the local battle simulation. Both get the seed already
// resolved by Run, so it is not 0 here for want of a --seed.
int PlayCommandLine::RunHeadless(const BattleChoice& choice, std::uint64_t seed) const {
    const Values& v = *values;
    std::string ignored;
    // Names come out in the table's order, not the typed one: `--no-hud --width 800` gives
    // "--width, --no-hud". Counting a name that was never registered throws, so each entry of the
    // table must match an option added in the constructor.
    for (const char* option : WindowOnlyOptions)
        if (command->count(option)) ignored += (ignored.empty() ? "" : ", ") + std::string(option);
    std::fprintf(stderr, "armorfall play: no window; the same battle headless, the player's tank on the autopilot%s\n",
                 ignored.empty() ? "" : ("; ignoring " + ignored).c_str());
    if (choice.mode == GameMode::Multiplayer) {
        MultiplayerSimOptions m;
        m.side = choice.side;
        m.seed = seed;
        m.assetFolder = AssetFolder(v.assetDir);
        // Left empty when no folder is named, which gives the match a fresh temporary one instead
        // of the player's own save.
        if (!v.dataDir.empty()) m.dataFolder = DataFolder(v.dataDir);
        m.relay = v.relay;
        m.matchmakingSeconds = v.matchmakingSeconds;
        m.progress = &std::cerr;
        // Set before the run starts, so that lines below warning level do not mix with the
        // progress and the result.
        af::Log::SetMinimumLevel(af::LogLevel::Warning);
        return RunMultiplayerSim(m, false, "armorfall play");
    }
    SimOptions o;
    o.choice = choice;
    o.seed = seed;
    o.assetFolder = AssetFolder(v.assetDir);
    // As `armorfall sim`: a temporary data folder unless one is named, so an autopilot battle
    // never changes the player's progress by accident.
    if (!v.dataDir.empty()) o.dataFolder = DataFolder(v.dataDir);
    // Progress goes to stderr, which leaves stdout free for the result.
    o.progress = &std::cerr;
    o.recordFile = v.record;
    af::Log::SetMinimumLevel(af::LogLevel::Warning);
    return RunBattleSim(o, false, "armorfall play");
}

} // namespace app
