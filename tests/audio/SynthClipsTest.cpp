/*
 * Checks the sounds that SynthClips::Make computes from a seed. The tests look at each clip's
 * length, peak and loudness, at quiet ends for the one-shots and a smooth seam for the engine
 * loop, and at the same seed giving the same samples. The last test pins frame counts and mean
 * levels to the version number, so a change in the synthesis shows up there even when the looser
 * limits still hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/SynthClips.h"

using namespace af;

namespace {
// Root mean square, summed in double so that long clips don't lose precision. An empty clip gives
// 0 / 0, which is NaN and fails the loudness check that uses it.
double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return std::sqrt(sum / double(s.size()));
}
} // namespace

TEST(SynthClips, EveryClipIsAudibleBoundedAndTheExpectedLength) {
    const SynthClips clips = SynthClips::Make();
    const struct {
        AudioClipPtr clip;
        const char* name;
        double minSeconds, maxSeconds;
    } cases[] = {
        {clips.engineLoop, "engine_loop", 0.5, 2},  {clips.gunShot, "gun_shot", 0.3, 1.5},
        {clips.explosion, "explosion", 1, 4},       {clips.winJingle, "win_jingle", 0.6, 3},
        {clips.loseJingle, "lose_jingle", 1, 4},    {clips.coins, "coins", 0.2, 1.5},
        {clips.buttonClick, "button_click", 0.01, 0.2}, {clips.hitClang, "hit_clang", 0.2, 1},
        {clips.alertBeep, "alert_beep", 0.15, 0.6},     {clips.dryClick, "dry_click", 0.05, 0.4},
        {clips.killThud, "kill_thud", 0.4, 1.5},
    };
    // Ties the table to the full set, so a clip added to SynthClips fails here until it gets a row
    // of its own.
    ASSERT_EQ(clips.All().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.clip);
        EXPECT_EQ(c.clip->name, c.name);
        EXPECT_GE(c.clip->Seconds(), c.minSeconds);
        EXPECT_LE(c.clip->Seconds(), c.maxSeconds);
        float peak = 0;
        for (float v : c.clip->samples) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f);
        // The peak alone could come from a single spike; the RMS floor below makes sure that there
        // is sound in the rest of the clip too.
        EXPECT_GE(peak, 0.5f);
        EXPECT_GT(Rms(c.clip->samples), 0.02);
    }
}

TEST(SynthClips, OneShotsStartAndEndQuietly) {
    const SynthClips clips = SynthClips::Make();
    for (const AudioClipPtr& clip : clips.All()) {
        // The loop is meant to wrap round rather than fade, so its ends are judged by the seam
        // test instead.
        if (clip == clips.engineLoop) continue;
        SCOPED_TRACE(clip->name);
        EXPECT_LT(std::fabs(clip->samples.front()), 0.02f);
        EXPECT_LT(std::fabs(clip->samples.back()), 0.02f);
    }
}

TEST(SynthClips, TheEngineLoopJoinsWithoutAJump) {
    const SynthClips clips = SynthClips::Make();
    const std::vector<float>& s = clips.engineLoop->samples;
    float largestStep = 0;
    double mean = 0;
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
    for (float v : s) mean += v;
    // When the loop repeats, the last sample is followed by the first. That step may be no larger
    // than the largest one already inside the clip, so the seam does not stand out as a click.
    EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
    EXPECT_NEAR(mean / double(s.size()), 0, 1e-4) << "no offset to thump when it starts and stops";
}

TEST(SynthClips, ASeedAlwaysGivesTheSameSounds) {
    // Two separate calls with seed 7 must match sample for sample, which rules out any hidden
    // random state carried from one call to the next.
    const SynthClips a = SynthClips::Make(7), b = SynthClips::Make(7), c = SynthClips::Make(8);
    for (std::size_t i = 0; i < a.All().size(); ++i) {
        SCOPED_TRACE(a.All()[i]->name);
        EXPECT_EQ(a.All()[i]->samples, b.All()[i]->samples);
    }
    EXPECT_NE(a.gunShot->samples, c.gunShot->samples) << "the noise follows the seed";
}

// The cache on disk trusts SynthClips::Version to change with the sound. These figures are the
// clips of version 2: if the synthesis changes, bump the version and write the new ones down.
// Version 2 added the last four and left the first seven as version 1 made them.
TEST(SynthClips, TheSoundsAreThoseOfTheirVersion) {
    ASSERT_EQ(SynthClips::Version, 2u);
    const SynthClips clips = SynthClips::Make(1);
    // Rows are matched to All() by index, so reordering the clips fails here even when their sound
    // is unchanged.
    const struct {
        std::size_t frames;
        double meanLevel;  // mean absolute sample
    } expected[] = {{44100, 0.259948}, {30870, 0.047604}, {88200, 0.095093}, {48510, 0.286467},
                    {88200, 0.359457}, {22050, 0.241079}, {1985, 0.047873}, {24255, 0.046139},
                    {13230, 0.186418}, {7056, 0.016949},  {39690, 0.112808}};
    ASSERT_EQ(clips.All().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const AudioClipPtr clip = clips.All()[i];
        SCOPED_TRACE(clip->name);
        // Absolute values are averaged because a plain mean would cancel out: 0.5 and -0.5 have a
        // mean of 0 but a level of 0.5.
        double level = 0;
        for (float v : clip->samples) level += std::fabs(v);
        EXPECT_EQ(clip->Frames(), expected[i].frames);
        EXPECT_NEAR(level / double(clip->Frames()), expected[i].meanLevel, 2e-6);
    }
}
