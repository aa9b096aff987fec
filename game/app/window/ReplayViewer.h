#pragma once
// `armorfall replay FILE` in a window: the recorded battle played again through a play
// session's window, renderer, sound and battle dressing, its frames given their recorded
// lengths by the playback (game/app/ReplayPlayback), as fast as the chosen speed asks. The
// player's devices never reach the battle: the keyboard and mouse are the viewer's own.
//
//   Space        pause / go on            + / -   faster / slower (0.25x to 8x)
//   Tab          follow the next tank     F       free camera (W/A/S/D, Q/E, the mouse held)
//   Escape       leave
//
// When the last recorded frame has played it says whether the battle ended in the recorded
// state, and stays on the last picture until the window closes.
#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

struct ReplayViewerOptions {
    std::filesystem::path file;
    std::filesystem::path assetFolder;
    int width = 1280, height = 720;
    double speed = 1;
    long frames = 0;  // >0: draw this many frames, then exit (screenshots)
    std::filesystem::path screenshot;
    bool audio = true;
};

// The process's exit code: 1, with the reason on stderr, when the file cannot be played (unread,
// another build's, no window) or the battle did not end in the recorded state.
int RunReplayViewer(const ReplayViewerOptions& options);

} // namespace app
