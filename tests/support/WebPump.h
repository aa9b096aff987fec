#pragma once
// Runs an engine's frames until a condition holds, for tests that wait on a worker thread
// (downloads from a local server). Gives up after `seconds` of wall-clock time.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine/Engine.h"

namespace af::test {

inline bool FramesUntil(Engine& engine, const std::function<bool()>& done, double seconds = 10,
                        double frame = 0.02) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine.Frame(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs frames for `seconds` of wall-clock time (to show that something does not happen).
inline void FramesFor(Engine& engine, double seconds, double frame = 0.02) {
    FramesUntil(engine, [] { return false; }, seconds, frame);
}

} // namespace af::test
