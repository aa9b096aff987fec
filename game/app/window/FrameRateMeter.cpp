/*
 * Measures the real time between OnFrame calls during a battle and reports it as a live line on
 * screen and as one log entry per battle. Each gap goes into two lists: `recent`, emptied whenever
 * the line is rewritten, and `battle`, kept for the log. Both are reduced by the same summary.
 * Timing goes on while the line is hidden, so the log does not depend on the display.
 */
#include "game/app/window/FrameRateMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/PopupPanel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace app {
namespace {

// The on-screen line is rewritten every half second, or sooner once it has this many frames.
constexpr double LineEvery = 0.5;
constexpr size_t LineFrames = 30;

bool Showing(const af::Component* c) { return c && c->GetObject().IsActive(); }

double Rank(const std::vector<float>& sorted, double share) {
    // Nearest rank: the smallest time that at least `share` of the frames do not exceed.
    const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

FrameTimeSummary SummarizeFrameTimes(std::vector<float> seconds) {
    FrameTimeSummary s;
    // Written as !(t >= 0) so that NaN is dropped along with negatives; a NaN left in would break
    // the ordering the sort relies on.
    seconds.erase(std::remove_if(seconds.begin(), seconds.end(), [](float t) { return !(t >= 0) || !std::isfinite(t); }),
                  seconds.end());
    if (seconds.empty()) return s;
    std::sort(seconds.begin(), seconds.end());
    s.frames = seconds.size();
    // The 0.0 makes the sum run in double; a plain 0 would cut every partial sum to a whole
    // number.
    s.meanMs = std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(s.frames) * 1000;
    s.medianMs = Rank(seconds, 0.5) * 1000;
    s.p99Ms = Rank(seconds, 0.99) * 1000;
    s.worstMs = static_cast<double>(seconds.back()) * 1000;
    return s;
}

std::string DescribeFrameTimes(const FrameTimeSummary& s) {
    char text[160];
    // The rate comes from the mean, so 20 ms reads as 50 fps, and a mean of zero prints 0 rather
    // than dividing by it.
    std::snprintf(text, sizeof text, "%zu frames, mean %.1f ms (%.0f fps), p50 %.1f ms, p99 %.1f ms, worst %.1f ms",
                  s.frames, s.meanMs, s.meanMs > 0 ? 1000 / s.meanMs : 0.0, s.medianMs, s.p99Ms, s.worstMs);
    return text;
}

void FrameRateMeter::OnCreate() {
    af::Engine& engine = GetEngine();
    af::Object& root = GetObject();
    auto* ui = root.AddComponent<af::UiRoot>();
    ui->sortOrder = SortOrder;
    ui->SetMatch(1);
    af::Object* back = engine.CreateObject("FrameRateBack", &root);
    af::EnsureWidgetRect(*back).SetFixed({0, 1}, {0, 1}, {12, -12}, {600, 34});
    back->AddComponent<af::ImageView>()->color = {0, 0, 0, 0.55f};
    af::Object* text = engine.CreateObject("FrameRateText", back);
    af::EnsureWidgetRect(*text).SetStretch({10, 4, 10, 4});
    auto* label = text->AddComponent<af::Label>("");
    label->SetFontSize(20);
    label->markup = false;
    label->wrap = false;
    label->color = {0.85f, 1, 0.6f, 1};
    canvas.Reset(ui);
    line.Reset(label);
    ui->SetEnabled(false);
}

bool FrameRateMeter::Shown() const {
    const af::UiRoot* ui = canvas.Get();
    return ui && ui->IsEnabled();
}

void FrameRateMeter::SetShown(bool shown) {
    if (af::UiRoot* ui = canvas.Get()) ui->SetEnabled(shown);
    lastLine = {};  // the line is written on the next frame
    // Times gathered while hidden are dropped, so after F3 the line first reads "measuring..." and
    // figures follow after half a second or 30 frames.
    recent.clear();
}

void FrameRateMeter::OnFrame() {
    const Clock::time_point now = Clock::now();
    GameManager* hub = GameManager::instance(GetEngine());
    if (!(inBattle && hub && battleOf.Get() == hub)) {
        // A battle began, or the one timed is gone: the time spent loading is no frame.
        if (inBattle && !battleLogged) EndBattle("left before its end");
        inBattle = hub != nullptr;
        battleOf.Reset(hub);
        // Replaced only after EndBattle has run above, which still needs the old battle's name and
        // times.
        battleName = GetEngine().SceneName();
        battleLogged = false;
        battle.clear();
        // Drops the gap that led up to the battle. With no battle this block runs on every frame,
        // so nothing is timed at all.
        timing = false;
    }
    if (timing) {
        const float seconds = std::chrono::duration<float>(now - lastFrame).count();
        if (inBattle) battle.push_back(seconds);
        recent.push_back(seconds);
    }
    timing = true;
    lastFrame = now;

    // The first frame with a result popup showing closes the log entry; battleLogged keeps later
    // frames from writing it again.
    if (inBattle && !battleLogged && hub->guiManager &&
        (Showing(hub->guiManager->winPopup) || Showing(hub->guiManager->losePopup)))
        EndBattle("ended");
    if (auto* input = GetEngine().Service<af::InputSystem>())
        if (input->State().WasPressed(af::Key::F3)) SetShown(!Shown());
    if (Shown() && (recent.size() >= LineFrames || std::chrono::duration<double>(now - lastLine).count() >= LineEvery))
        UpdateLine(now);
}

// Also skips the gap now running, so the next frame only sets a new starting point. The battle
// stays the same, and its log entry then covers only what follows.
void FrameRateMeter::StartOver() {
    battle.clear();
    recent.clear();
    timing = false;
}

void FrameRateMeter::OnDestroyed() {
    // Covers a meter that goes while its battle is still unlogged, which OnFrame would no longer
    // see.
    if (inBattle && !battleLogged) EndBattle("closed before its end");
}

void FrameRateMeter::EndBattle(const char* how) {
    battleLogged = true;
    af::Log::Info("frame times of the battle on " + battleName + " (" + how + "): " +
                  DescribeFrameTimes(SummarizeFrameTimes(battle)));
}

void FrameRateMeter::UpdateLine(Clock::time_point now) {
    lastLine = now;
    af::Label* label = line.Get();
    if (!label) return;
    if (recent.empty()) {
        label->SetText("measuring...");
        return;
    }
    // At 30 frames the p99 rank is 29.7 rounded up to 30, so p99 and worst show the same figure
    // here.
    const FrameTimeSummary s = SummarizeFrameTimes(recent);
    char text[120];
    std::snprintf(text, sizeof text, "%.0f fps   %.1f ms   p99 %.1f ms   worst %.1f ms", s.meanMs > 0 ? 1000 / s.meanMs : 0.0, s.meanMs,
                  s.p99Ms, s.worstMs);
    label->SetText(text);
    // Each line thus describes only the frames since the one before.
    recent.clear();
}

} // namespace app
