#pragma once
// Sun shadows by default only where they are cheap: the first time the game meets a graphics
// driver it draws the battle's first scene (behind the loading screen, which covers it) a few
// times with and without shadows, times each draw to its last pixel, and keeps shadows on only
// if they cost less than a fifth of a frame. The answer, with the figures, is kept in the
// preferences under the driver's name, so later starts only read it. `--shadows on|off` skips it.
#include <string>

namespace af {
class Engine;
class Prefs;
class Renderer;
}

namespace app {

struct ShadowCost {
    double withoutMs = 0;  // median draw of the scene, shadows off
    double withMs = 0;     // and on
    double Share() const { return withoutMs > 0 ? (withMs - withoutMs) / withoutMs : 0; }
};

inline constexpr double ShadowBudget = 0.2;  // of a frame
inline constexpr int ShadowProbeDraws = 5;   // each way, after one untimed draw each way

// Draws the engine's current scene both ways and times it (the renderer is left as it was).
ShadowCost MeasureShadows(af::Renderer& renderer, af::Engine& engine, int draws = ShadowProbeDraws);

// Turns the renderer's shadows on or off by the cost kept for its driver, measuring it first when
// none is kept (and keeping it when `prefs` is there). Returns what was done, for the log.
std::string ChooseShadows(af::Renderer& renderer, af::Engine& engine, af::Prefs* prefs);

} // namespace app
