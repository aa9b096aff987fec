#pragma once
#include <cstdint>

namespace af {

// The engine's clocks. Inside a physics step `deltaTime` is the fixed step.
struct Time {
    float deltaTime = 0;          // scaled seconds of this frame (the fixed step inside one)
    float unscaledDeltaTime = 0;  // real seconds of this frame
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    // A frame longer than this (scaled) is cut, so a stall does not run hundreds of steps.
    float maximumDeltaTime = 0.25f;
    double time = 0;                 // scaled seconds since start
    double fixedTime = 0;            // scaled time of the last physics step
    double unscaledTime = 0;         // real seconds since start, frame-stamped
    double realtimeSinceStartup = 0; // real seconds since start
    std::uint64_t frameCount = 0;
    bool inPhysicsStep = false;
};

} // namespace af
