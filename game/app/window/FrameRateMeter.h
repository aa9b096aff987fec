#pragma once
// How fast the game draws, for the player and for us. A component on an object kept across scene
// loads (the play session adds it once): it times every frame by the wall clock, F3 shows or hides
// a line in the bottom-left corner with the frame rate and the frame times of the last second,
// and when a battle ends (its result shows, or it is left or closed before that) the battle's
// frame times are logged: frames, mean, median, 99th percentile and worst.
#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class Label;
class UiRoot;
}

class GameManager;

namespace app {

struct FrameTimeSummary {
    size_t frames = 0;
    double meanMs = 0;
    double medianMs = 0;
    double p99Ms = 0;  // 99 % of the frames took no longer
    double worstMs = 0;
};

// Nearest-rank percentiles of frame times in seconds; all zero for none.
FrameTimeSummary SummarizeFrameTimes(std::vector<float> seconds);
// "5400 frames, mean 11.2 ms (89 fps), p50 10.9 ms, p99 16.0 ms, worst 41.3 ms"
std::string DescribeFrameTimes(const FrameTimeSummary& summary);

class FrameRateMeter : public af::Component {
public:
    static constexpr int SortOrder = 900;  // over the HUD and its popups, under the loading screen

    bool Shown() const;
    void SetShown(bool shown);
    // The loading screen is gone: the battle is timed from the next frame on (the wait behind
    // the loading screen, the shadow probe's included, is no frame of the battle's).
    void StartOver();
    // This battle's frame times so far, in seconds.
    const std::vector<float>& BattleFrames() const { return battle; }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    using Clock = std::chrono::steady_clock;
    void EndBattle(const char* how);
    void UpdateLine(Clock::time_point now);

    af::Handle<af::UiRoot> canvas;
    af::Handle<af::Label> line;
    Clock::time_point lastFrame{};
    Clock::time_point lastLine{};
    bool timing = false;
    bool inBattle = false;
    af::Handle<GameManager> battleOf;  // the battle being timed
    std::string battleName;
    bool battleLogged = false;
    std::vector<float> battle;
    std::vector<float> recent;  // since the line was last written
};

} // namespace app
