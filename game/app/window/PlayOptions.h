#pragma once
// What `armorfall play` was asked for: the battle, the window, and the scripted runs (a fixed
// number of frames ending in a screenshot, or a menu script) that CI and the screenshots use.
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/app/GameRuntime.h"

namespace app {

enum class ShadowChoice { Auto, On, Off };

struct PlayOptions {
    BattleChoice choice;
    std::uint64_t seed = 0;  // 0: from the clock
    std::filesystem::path dataFolder;
    std::filesystem::path assetFolder;

    int width = 1280;  // window pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    ShadowChoice shadows = ShadowChoice::Auto;

    // Scripted run: 0 plays until the window closes; otherwise this many battle frames are
    // played at a fixed step and the last one is written to `screenshot` (when set).
    long frames = 0;
    std::filesystem::path screenshot;
    bool scripted = false;   // a menu script drives it, at the scripted frame step
    bool autopilot = false;  // the player's tank drives itself (when the build has one)
    bool pauseAtEnd = false; // after the scripted frames the player presses Escape (a picture of the pause)
    bool hideHud = false;    // the battle canvas is left out of the frame (tests compare with it)
    bool audio = true;
    // Every offline battle is recorded into the data folder's replays/ (BattleRecording); false
    // records none (the replay viewer's session).
    bool record = true;
    // False: no advertisement and no rate-us card ever shows (the replay viewer's session: a
    // recording's win would otherwise bring its interstitial over the last picture).
    bool prompts = true;
    // The first battle's recording goes here instead of the data folder's replays/.
    std::filesystem::path recordFile;

    // An online battle (--mode multiplayer): the relay setting (--relay; empty: the variable,
    // the data folder's file, else a relay hosted here) and the countdown of a room it creates.
    std::string relay;
    int matchmakingSeconds = 120;
};

} // namespace app
