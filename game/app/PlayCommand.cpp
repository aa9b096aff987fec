#include "PlayCommand.h"

#include <cstdio>
#include <ctime>
#include <map>

#include <CLI/CLI.hpp>

#include "AppPaths.h"
#include "GameRuntime.h"
#include "platform/engine/Log.h"

#ifdef ARMORFALL_PLAY_WINDOW
#include "game/app/window/PlaySession.h"
#endif

namespace app {

struct PlayCommandLine::Values {
    std::string mode = "battlefield";
    std::string size = "Two";
    int mission = 1;
    std::string side = "AntiNazy";
    std::string map;
    std::uint64_t seed = 0;
    std::string dataDir, assetDir;
    int width = 1280, height = 720;
    bool fullscreen = false;
    long frames = 0;
    std::string screenshot;
    std::string shadows = "auto";
    bool autopilot = false;
    bool pauseAtEnd = false;
    bool noSound = false;
    bool noVsync = false;
    bool noHud = false;
    bool headless = false;
};

PlayCommandLine::PlayCommandLine(CLI::App& cli) : values(new Values) {
    Values& v = *values;
    command = cli.add_subcommand("play", "Play a battle in a window (keys, mouse, touch, gamepad)");
    command->add_option("--mode", v.mode, "battlefield, missions or tutorial")
        ->check(CLI::IsMember({"battlefield", "missions", "tutorial"}, CLI::ignore_case))
        ->capture_default_str();
    command->add_option("--size", v.size, "Battlefield size: One (2 v 2), Two (4 v 4), Three (8 v 8), Four (1 v 10)")
        ->check(CLI::IsMember({"One", "Two", "Three", "Four"}))
        ->capture_default_str();
    command->add_option("--mission", v.mission, "Missions mode: the mission played, from 1")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command->add_option("--map", v.map, "Battlefield mode: the map (default: one at random)");
    command->add_option("--side", v.side, "AntiNazy or Nazy")
        ->check(CLI::IsMember({"AntiNazy", "Nazy"}))
        ->capture_default_str();
    command->add_option("--seed", v.seed, "Random seed (default: from the clock)");
    command->add_option("--data-dir", v.dataDir, "Folder of the save file and preferences");
    command->add_option("--assets", v.assetDir, AssetOptionHelp);
    command->add_option("--width", v.width, "Window width in pixels")->check(CLI::Range(64, 16384))->capture_default_str();
    command->add_option("--height", v.height, "Window height in pixels")->check(CLI::Range(64, 16384))->capture_default_str();
    command->add_flag("--fullscreen", v.fullscreen, "Fill the screen");
    command->add_option("--frames", v.frames, "Play this many frames at a fixed step, then exit")
        ->check(CLI::Range(1L, 10000000L));
    command->add_option("--screenshot", v.screenshot, "Write the last frame to this PNG file on exit");
    command->add_option("--shadows", v.shadows, "auto (off under a software renderer), on or off")
        ->check(CLI::IsMember({"auto", "on", "off"}))
        ->capture_default_str();
    command->add_flag("--autopilot", v.autopilot, "The player's tank drives and fights by itself");
    command->add_flag("--pause-at-end", v.pauseAtEnd,
                      "With --frames: press Escape after the last frame (the screenshot shows the pause)");
    command->add_flag("--no-sound", v.noSound, "Do not open the sound device");
    command->add_flag("--no-vsync", v.noVsync, "Do not wait for the display between frames");
    command->add_flag("--no-hud", v.noHud, "Leave the HUD out of the picture");
    command->add_flag("--headless", v.headless, "No window (battles without one are `armorfall sim`)");
}

PlayCommandLine::~PlayCommandLine() { delete values; }

bool PlayCommandLine::Parsed() const { return command->parsed(); }

int PlayCommandLine::Run() {
    const Values& v = *values;
    if (v.headless) {
        std::puts("armorfall play shows a battle in a window; a battle without one is `armorfall sim` "
                  "(see `armorfall sim --help`).");
        return 0;
    }
#ifndef ARMORFALL_PLAY_WINDOW
    std::fputs("armorfall: this build has no window (configured with ARMORFALL_WINDOW=OFF); "
               "`armorfall sim` plays a battle without one.\n",
               stderr);
    return 1;
#else
    static const std::map<std::string, BattleFieldType> sizes{{"One", BattleFieldType::One},
                                                              {"Two", BattleFieldType::Two},
                                                              {"Three", BattleFieldType::Three},
                                                              {"Four", BattleFieldType::Four}};
    PlayOptions o;
    const std::string mode = CLI::detail::to_lower(v.mode);
    o.choice.mode = mode == "missions"   ? GameMode::Missions
                    : mode == "tutorial" ? GameMode::Tutorial
                                         : GameMode::Battlefield;
    o.choice.size = sizes.at(v.size);
    o.choice.mission = v.mission - 1;
    o.choice.side = v.side == "Nazy" ? Tank::AllyType::Nazy : Tank::AllyType::AntiNazy;
    o.choice.map = v.map;
    o.seed = v.seed != 0 ? v.seed : static_cast<std::uint64_t>(std::time(nullptr));
    o.dataFolder = DataFolder(v.dataDir);
    o.assetFolder = AssetFolder(v.assetDir);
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
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;

    std::string error;
    auto session = PlaySession::Open(o, &error);
    if (!session) {
        std::fprintf(stderr, "armorfall play: %s\n", error.c_str());
        return 1;
    }
    if (!session->StartBattle(o.choice, &error)) {
        std::fprintf(stderr, "armorfall play: %s\n", error.c_str());
        return 1;
    }
    const int code = session->Run();
    if (code == 0 && !o.screenshot.empty()) std::printf("armorfall play: wrote %s\n", o.screenshot.c_str());
    return code;
#endif
}

} // namespace app
