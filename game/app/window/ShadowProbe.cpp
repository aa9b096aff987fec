/*
 * Measures what sun shadows cost on the present graphics driver and switches them on or off
 * accordingly. A kept answer is used straight away; otherwise the current scene is drawn
 * repeatedly both ways, the medians are compared with the budget and the verdict is stored. The
 * scene must be ready to draw before the choice is made.
 */
#include "game/app/window/ShadowProbe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/engine/prefs/Prefs.h"
#include "platform/render/Renderer.h"

namespace app {
namespace {

// Takes a copy because it sorts. For an even count it gives the upper of the two middle values,
// and 0 for none.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Finish waits for the graphics work to complete; without it the clock would mostly show the time
// taken to issue the commands.
double TimedDraw(af::Renderer& renderer, af::Engine& engine) {
    const auto start = std::chrono::steady_clock::now();
    renderer.FrameEnd(engine);
    renderer.Finish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string Figure(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

} // namespace

// The two ways take turns, so a slow drift in the machine's speed falls on both alike.
ShadowCost MeasureShadows(af::Renderer& renderer, af::Engine& engine, int draws) {
    const bool was = renderer.ShadowsEnabled();
    std::vector<double> without, with;
    // The first draw each way is not timed: it compiles the shadowed programs and fills caches.
    for (int i = -1; i < draws; ++i) {
        renderer.SetShadowsEnabled(false);
        const double off = TimedDraw(renderer, engine);
        renderer.SetShadowsEnabled(true);
        const double on = TimedDraw(renderer, engine);
        if (i < 0) continue;
        without.push_back(off);
        with.push_back(on);
    }
    // The loop always ends with shadows on, so the caller's setting is put back.
    renderer.SetShadowsEnabled(was);
    return {Median(without), Median(with)};
}

std::string ChooseShadows(af::Renderer& renderer, af::Engine& engine, af::Prefs* prefs) {
    const std::string key = "render.shadows:" + renderer.GetWindow().RendererName();
    const std::string kept = prefs ? prefs->GetString(key) : std::string();
    // Anything else, including no entry, counts as not yet measured.
    if (kept == "on" || kept == "off") {
        renderer.SetShadowsEnabled(kept == "on");
        return "shadows " + kept + " (as measured before on " + renderer.GetWindow().RendererName() + ")";
    }
    const ShadowCost cost = MeasureShadows(renderer, engine);
    // The limit itself is too dear: 10 ms without and 12 ms with is a share of 0.2, and shadows go
    // off.
    const bool on = cost.Share() < ShadowBudget;
    renderer.SetShadowsEnabled(on);
    if (prefs) prefs->SetString(key, on ? "on" : "off");
    return std::string("shadows ") + (on ? "on" : "off") + ": they cost " +
           std::to_string(static_cast<int>(cost.Share() * 100 + 0.5)) + "% of a frame here (" + Figure(cost.withoutMs) +
           " ms without, " + Figure(cost.withMs) + " ms with, on " + renderer.GetWindow().RendererName() + ")";
}

} // namespace app
