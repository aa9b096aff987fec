/*
 * Checks the two pure functions behind positioned sound: DistanceGain, which turns a distance and
 * a range into a volume, and PanGain, which turns a listener's right vector and a source position
 * into a left and a right gain. Tables of worked values fix the exact curves, including odd ranges
 * and NaN, and a sweep checks that volume never grows with distance. There is no shared state, so
 * each row stands alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/AudioSpatial.h"

using namespace af;

TEST(DistanceFalloff, FullInsideTheMinimumSilentFromTheMaximum) {
    struct Case {
        float distance, minDistance, maxDistance;
        AudioRolloff rolloff;
        float expected;
    };
    const auto lin = AudioRolloff::Linear;
    const auto log = AudioRolloff::Logarithmic;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Linear is the share of the range still ahead: 30 in 5..105 gives (105 - 30) / 100 = 0.75.
    // Logarithmic does the same with logarithms: 10 in 1..100 is one decade of two, so 0.5. The
    // log row with a minimum of 0 fits a floor of 0.01: 0.1 is then one decade of three, leaving
    // 2/3. A negative minimum counts as 0, so 1 in -3..10 gives 0.9.
    const Case cases[] = {
        {0, 5, 105, lin, 1},       {5, 5, 105, lin, 1},    {30, 5, 105, lin, 0.75f}, {55, 5, 105, lin, 0.5f},
        {105, 5, 105, lin, 0},     {500, 5, 105, lin, 0},
        // Logarithmic: halfway in log distance is half volume; it is well below linear there.
        {0.5f, 1, 100, log, 1},    {1, 1, 100, log, 1},    {10, 1, 100, log, 0.5f},  {100, 1, 100, log, 0},
        {1000, 1, 100, log, 0},    {3.1622777f, 1, 100, log, 0.75f},
        // A minimum of 0 (everything is "outside" it) still ends at the maximum.
        {0, 0, 10, lin, 1},        {5, 0, 10, lin, 0.5f},  {10, 0, 10, lin, 0},      {0.1f, 0, 10, log, 2.0f / 3},
        // Odd ranges give a hard edge at the minimum; odd numbers are silent.
        {3, 5, 2, lin, 1},         {6, 5, 2, log, 0},      {-4, 5, 100, lin, 1},     {1, -3, 10, lin, 0.9f},
        {nan, 1, 10, lin, 0},      {2, nan, 10, log, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " in " << c.minDistance << ".." << c.maxDistance
                                        << (c.rolloff == lin ? " linear" : " log"));
        EXPECT_NEAR(DistanceGain(c.distance, c.minDistance, c.maxDistance, c.rolloff), c.expected, 1e-5f);
    }
}

TEST(DistanceFalloff, NeverRisesWithDistance) {
    for (auto rolloff : {AudioRolloff::Linear, AudioRolloff::Logarithmic}) {
        // Starts above the highest gain of 1 so that the first comparison passes; the sweep then
        // runs from inside the minimum of 2 to beyond the maximum of 250.
        float last = 2;
        for (float d = 0; d < 300; d += 0.37f) {
            const float g = DistanceGain(d, 2, 250, rolloff);
            ASSERT_LE(g, last) << d;
            ASSERT_GE(g, 0);
            last = g;
        }
    }
}

TEST(StereoPan, TheSideFollowsTheListenersRight) {
    struct Case {
        const char* what;
        Vec3 right;  // the listener's
        Vec3 source;
        float left, rightGain;
    };
    // Panning only lowers the far side; the near side stays at 1. For the source ahead and right,
    // the direction's share along the right vector is 10 / sqrt(200) = 0.707, so the left gain is
    // 1 - 0.707 = 0.293. A source with no sideways share, or at the listener where there is no
    // direction, keeps both sides full.
    const Case cases[] = {
        {"ahead", {1, 0, 0}, {0, 0, 10}, 1, 1},
        {"behind", {1, 0, 0}, {0, 0, -10}, 1, 1},
        {"hard right", {1, 0, 0}, {10, 0, 0}, 0, 1},
        {"hard left", {1, 0, 0}, {-10, 0, 0}, 1, 0},
        {"ahead and right", {1, 0, 0}, {10, 0, 10}, 1 - std::sqrt(0.5f), 1},
        {"above", {1, 0, 0}, {0, 50, 0}, 1, 1},
        {"at the listener", {1, 0, 0}, {0, 0, 0}, 1, 1},
        {"listener turned to face +X", {0, 0, -1}, {0, 0, -10}, 0, 1},
        {"right vector not unit length", {3, 0, 0}, {10, 0, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StereoGain g = PanGain({0, 0, 0}, c.right, c.source);
        EXPECT_NEAR(g.left, c.left, 1e-5f);
        EXPECT_NEAR(g.right, c.rightGain, 1e-5f);
    }
}
