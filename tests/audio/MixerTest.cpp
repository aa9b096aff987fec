/*
 * Sources on an engine's objects are mixed into interleaved stereo blocks, and the samples are
 * checked for level, panning, timing and repeatability without a sound device. Most tests attach
 * sources to a Mixer, start them, and pull blocks with Mix; each block moves playback on by its
 * length, so the sizes and order of the calls decide what is heard next. Constant clips make the
 * level readable in the output, ramps the read position. The MixerFrames tests instead add the
 * audio system to the engine, where each engine frame drives playback, by elapsed time or by what
 * an output asks for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SynthClips.h"
#include "platform/engine/Log.h"

using namespace af;

namespace {

AudioClipPtr Constant(std::size_t frames, float value) {
    auto c = std::make_shared<AudioClip>();
    c->name = "constant";
    c->samples.assign(frames, value);
    return c;
}

// 0, 1, 2, ... so a read position can be seen in the output.
AudioClipPtr Ramp(std::size_t frames) {
    auto c = std::make_shared<AudioClip>();
    c->name = "ramp";
    // Dividing by 10000 keeps even the longest ramp used here, 3000 samples, below 0.3.
    for (std::size_t i = 0; i < frames; ++i) c->samples.push_back(static_cast<float>(i) / 10000.0f);
    return c;
}

// The engine is declared first because the camera's initialiser creates an object on it. The audio
// system is not added to the engine, so a call to engine.Frame mixes nothing here; only Mix does.
struct Mixer {
    Engine engine;
    AudioSystem audio;
    Object* camera = engine.CreateObject("camera");

    Mixer() { audio.SetListener(camera); }

    // The source is returned silent, with its other settings at their defaults. A null clip is
    // allowed, for sources that only play one-shots or have nothing to play.
    AudioSource* Source(AudioClipPtr clip, Vec3 at = {}) {
        Object* o = engine.CreateObject("sound");
        o->localPosition = at;
        auto* s = o->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    std::vector<float> Mix(std::size_t frames) {
        // Filled with 99 so that a sample the mixer fails to write stands out. Frame i has its
        // left channel at 2 * i and its right at 2 * i + 1.
        std::vector<float> out(2 * frames, 99.0f);
        audio.Mix(engine, out.data(), frames);
        return out;
    }
};

// Frames in which either channel is not silent.
std::size_t SoundingFrames(const std::vector<float>& stereo) {
    std::size_t n = 0;
    // Written as i + 1 < size because size - 1 would wrap round on an empty buffer.
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        if (stereo[i] != 0 || stereo[i + 1] != 0) ++n;
    return n;
}

// Stands in for a device: a test sets how many frames it wants next, whatever time it is told, and
// everything written is kept in order.
class RecordingOutput : public AudioOutput {
public:
    std::size_t wanted = 0;
    std::vector<float> written;
    std::size_t FramesWanted(double) override { return wanted; }
    void Write(const float* stereo, std::size_t frames) override { written.insert(written.end(), stereo, stereo + 2 * frames); }
};

} // namespace

TEST(MixerSpatial, LevelFallsWithDistanceFromTheListener) {
    struct Case {
        const char* what;
        Vec3 at;
        AudioRolloff rolloff;
        float left, right;
    };
    // min 10, max 110; constant clip at 0.5; the listener at the origin facing +Z.
    const Case cases[] = {
        {"inside the minimum", {0, 0, 4}, AudioRolloff::Linear, 0.5f, 0.5f},
        {"at the minimum", {0, 0, 10}, AudioRolloff::Linear, 0.5f, 0.5f},
        {"halfway, linear", {0, 0, 60}, AudioRolloff::Linear, 0.25f, 0.25f},
        {"at the maximum", {0, 0, 110}, AudioRolloff::Linear, 0, 0},
        {"beyond the maximum", {0, 0, 400}, AudioRolloff::Logarithmic, 0, 0},
        {"halfway in log distance", {0, 0, std::sqrt(10.0f * 110.0f)}, AudioRolloff::Logarithmic, 0.25f, 0.25f},
        {"to the right, halfway", {60, 0, 0}, AudioRolloff::Linear, 0, 0.25f},
        {"to the left, close", {-3, 0, 0}, AudioRolloff::Linear, 0.5f, 0},
        {"behind, close", {0, 0, -3}, AudioRolloff::Linear, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m;
        AudioSource* s = m.Source(Constant(1000, 0.5f), c.at);
        s->spatial = true;
        s->minDistance = 10;
        s->maxDistance = 110;
        s->rolloff = c.rolloff;
        s->Play();
        // The first frame already has its full level: a sound that has just started does not glide
        // up to it.
        const auto out = m.Mix(4);
        EXPECT_NEAR(out[0], c.left, 1e-4f);
        EXPECT_NEAR(out[1], c.right, 1e-4f);
    }
}

TEST(MixerSpatial, TheListenerIsWhereverTheCameraIsNow) {
    Mixer m;
    AudioSource* s = m.Source(Constant(10000, 0.5f), {0, 0, 60});
    s->spatial = true;
    s->minDistance = 10;
    s->maxDistance = 110;
    s->rolloff = AudioRolloff::Linear;
    s->Play();
    // This block settles both channels at 0.25, the level the next block has to glide away from.
    m.Mix(16);
    m.camera->SetPosition({0, 0, 55});
    m.camera->SetRotation(Quat::Euler(0, -90, 0));  // facing -X: +Z is on its right
    const auto out = m.Mix(16);
    // Samples 30 and 31 are the two channels of the last of 16 frames. The source is now 5 away,
    // inside the minimum, and on the right: left has gone from 0.25 to 0, right from 0.25 to 0.5.
    EXPECT_NEAR(out[30], 0, 1e-5f) << "the end of the block has the new level";
    EXPECT_NEAR(out[31], 0.5f, 1e-5f);
    EXPECT_GT(out[0], out[30]) << "the level glides rather than steps";
}

TEST(MixerSpatial, WithoutAListenerSpatialSoundsAreHeardInFull) {
    Mixer m;
    AudioSource* s = m.Source(Constant(1000, 0.5f), {0, 0, 1000});
    s->spatial = true;
    s->Play();
    m.engine.Destroy(m.camera);
    // Destroy takes effect when a frame ends, so an empty frame is run to have the camera really
    // gone before the listener is asked for.
    m.engine.Frame(0.0);
    EXPECT_EQ(m.audio.Listener(), nullptr);
    const auto out = m.Mix(2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
}

TEST(MixerVolume, GlobalVolumeScalesAndZeroSilencesButPlaybackGoesOn) {
    // Volumes are held within 0 to 1: -3 acts as 0 and 7 as 1.
    const struct {
        float volume;
        float expected;
    } cases[] = {{1, 0.5f}, {0.5f, 0.25f}, {0, 0}, {-3, 0}, {7, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        Mixer m;
        m.audio.SetVolume(c.volume);
        AudioSource* s = m.Source(Constant(100, 0.5f));
        s->Play();
        // Twice the clip's length, so the sound has to end within this block even when it is
        // muted.
        const auto out = m.Mix(200);
        EXPECT_FLOAT_EQ(out[0], c.expected);
        EXPECT_FLOAT_EQ(out[1], c.expected);
        EXPECT_FALSE(s->IsPlaying()) << "a muted sound still ends on time";
        if (c.volume <= 0) {
            EXPECT_EQ(SoundingFrames(out), 0u);
        }
    }
}

TEST(MixerVolume, NotANumberIsRefused) {
    LogCapture log;
    Mixer m;
    m.audio.SetVolume(0.3f);
    // Every comparison with a NaN is false, so a plain range check can let it through. The volume
    // set before stays, and one line is logged.
    m.audio.SetVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(m.audio.Volume(), 0.3f);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(MixerVolume, SourceVolumeAndOverlapsAddUp) {
    Mixer m;
    AudioSource* a = m.Source(Constant(100, 0.4f));
    a->volume = 0.5f;
    a->Play();
    AudioSource* b = m.Source(Constant(100, 0.4f));
    b->Play();
    // The one-shot sounds on top of the source's own clip and has a volume of its own: 0.4 * 0.5 =
    // 0.2 joins the 0.4 already playing.
    b->PlayOneShot(Constant(100, 0.4f), 0.5f);
    m.Source(Constant(100, -0.9f));  // not playing
    const auto out = m.Mix(10);
    EXPECT_FLOAT_EQ(out[0], 0.2f + 0.4f + 0.2f);
}

TEST(MixerVolume, LoudSumsBendInsideFullScaleAndKeepTheirOrder) {
    float last = 0;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        Mixer m;
        for (int i = 0; i < n; ++i) m.Source(Constant(100, -0.45f))->Play();
        const float v = m.Mix(1)[0];
        // The plain sums run from -0.45 to -4.5. Up to four sources each one added must be audibly
        // louder; beyond that only the limit of -1 is checked.
        if (n <= 4) {
            EXPECT_LT(v, last) << "more sources are louder";
        }
        EXPECT_GE(v, -1.0f);
        last = v;
    }
}

TEST(MixerPlayback, OneShotsEndAndLoopsGoOn) {
    Mixer m;
    AudioSource* once = m.Source(Constant(1000, 0.25f));
    once->Play();
    AudioSource* looped = m.Source(Constant(1000, 0.5f));
    looped->loop = true;
    looped->Play();

    auto out = m.Mix(600);
    EXPECT_TRUE(once->IsPlaying());
    out = m.Mix(600);
    EXPECT_FALSE(once->IsPlaying());
    // The first block used 600 of the one-shot's 1000 frames, so 400 are left: frame 399 still has
    // 0.25 + 0.5, frame 400 the loop alone.
    EXPECT_FLOAT_EQ(out[2 * 399], 0.75f) << "the last frame of the one-shot";
    EXPECT_FLOAT_EQ(out[2 * 400], 0.5f) << "then only the loop";

    for (int i = 0; i < 10; ++i) out = m.Mix(777);
    EXPECT_TRUE(looped->IsPlaying());
    EXPECT_EQ(SoundingFrames(out), 777u);
    // Time is the place within the clip, not the total played, so it stays below one pass however
    // often the loop has wrapped.
    EXPECT_LT(looped->Time(), 1000.0 / AudioSampleRate);

    looped->loop = false;  // lets the current pass finish
    // By now 1200 + 7770 = 8970 frames have been played, which is 970 into the current pass, so
    // about 30 more sound before the silence.
    out = m.Mix(1000);
    EXPECT_FALSE(looped->IsPlaying());
    EXPECT_LT(SoundingFrames(out), 1000u);
}

TEST(MixerPlayback, ALoopWrapsToItsStart) {
    Mixer m;
    AudioSource* s = m.Source(Ramp(100));
    s->loop = true;
    s->Play();
    // Two full passes and half of a third: frame 100 is back at sample 0 and frame 249 reads
    // sample 49.
    const auto out = m.Mix(250);
    EXPECT_FLOAT_EQ(out[2 * 99], 99 / 10000.0f);
    EXPECT_FLOAT_EQ(out[2 * 100], 0);
    EXPECT_FLOAT_EQ(out[2 * 249], 49 / 10000.0f);

    // Slowed down, a loop reads between its last sample and its first, not past its end.
    s->pitch = 0.5f;
    // Starts again from sample 0; without it the loop would go on from the middle of its pass.
    s->Play();
    const auto slow = m.Mix(201);
    // At half speed frame 199 reads position 99.5, midway between the last sample, 0.0099, and the
    // first, 0. Frame 200 is then exactly at the start.
    EXPECT_FLOAT_EQ(slow[2 * 199], 99.0f / 2 / 10000.0f);
    EXPECT_FLOAT_EQ(slow[2 * 200], 0);
}

TEST(MixerPlayback, PitchChangesHowLongASoundLasts) {
    // The length is 1000 divided by the pitch, rounded up. A pitch of 0 is raised to 1/16, giving
    // 16000 frames; 100 is lowered to 16, giving 62.5 and so 63.
    const struct {
        float pitch;
        std::size_t frames;
    } cases[] = {{1, 1000}, {2, 500}, {4, 250}, {0.5f, 2000}, {0, 16000}, {100, 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        Mixer m;
        AudioSource* s = m.Source(Constant(1000, 0.5f));
        s->pitch = c.pitch;  // kept within 1/16..16
        s->Play();
        const auto out = m.Mix(20000);
        EXPECT_EQ(SoundingFrames(out), c.frames);
        EXPECT_FALSE(s->IsPlaying());
    }
}

TEST(MixerPlayback, PitchReadsBetweenSamples) {
    Mixer m;
    AudioSource* fast = m.Source(Ramp(1000));
    fast->pitch = 2;
    fast->Play();
    auto out = m.Mix(4);
    EXPECT_FLOAT_EQ(out[2 * 3], 6 / 10000.0f);

    // Silences the first source, so that the next block holds the slow one alone.
    fast->Stop();
    AudioSource* slow = m.Source(Ramp(1000));
    slow->pitch = 0.5f;
    slow->Play();
    out = m.Mix(4);
    // Frame 3 at half speed is position 1.5, halfway between samples 1 and 2.
    EXPECT_NEAR(out[2 * 3], 1.5f / 10000.0f, 1e-9f);
}

TEST(MixerPlayback, PlayRestartsStopSilencesAndHiddenObjectsStop) {
    Mixer m;
    AudioSource* s = m.Source(Ramp(1000));
    s->Play();
    m.Mix(300);
    s->Play();
    EXPECT_FLOAT_EQ(m.Mix(1)[0], 0) << "Play starts again from the beginning";

    s->PlayOneShot(Constant(1000, 0.5f));
    // Stop also ends one-shots: this one would otherwise be heard at 0.5 in the block below.
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(SoundingFrames(m.Mix(10)), 0u);

    s->Play();
    s->GetObject().SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    s->GetObject().SetActive(true);
    EXPECT_FALSE(s->IsPlaying()) << "does not resume out of place";

    s->playOnEnable = true;
    // The source is already enabled, so it has to be switched off first for the next call to count
    // as enabling it.
    s->SetEnabled(false);
    s->SetEnabled(true);
    EXPECT_TRUE(s->IsPlaying());
}

TEST(MixerSources, OnlySourcesEnabledOnActiveObjectsAreListedAndMixed) {
    Mixer m;
    auto listed = [&] {
        const AudioSourceList* list = m.engine.Service<AudioSourceList>();
        // The list is an engine service that may not exist, which counts as no sources.
        return list ? list->Sources().size() : 0u;
    };
    auto loud = [&](Object* parent) {
        // At 0.25 each, the mixed level tells how many sources are sounding.
        AudioSource* s = m.Source(Constant(1000, 0.25f));
        if (parent) s->GetObject().SetParent(parent);
        s->loop = true;
        s->Play();
        return s;
    };
    Object* group = m.engine.CreateObject("group");
    AudioSource* a = loud(nullptr);
    loud(group);
    AudioSource* c = loud(nullptr);
    EXPECT_EQ(listed(), 3u);
    EXPECT_NEAR(m.Mix(1)[0], 0.75f, 1e-6f);

    group->SetActive(false);  // the second source's parent: it leaves
    // Disabling the component has the same effect as hiding the object: the source leaves the list
    // and the mix.
    c->SetEnabled(false);
    EXPECT_EQ(listed(), 1u);
    EXPECT_NEAR(m.Mix(1)[0], 0.25f, 1e-6f);

    c->SetEnabled(true);  // back, silent until played again
    c->Play();
    EXPECT_EQ(listed(), 2u);
    EXPECT_NEAR(m.Mix(1)[0], 0.5f, 1e-6f);

    m.engine.Destroy(&a->GetObject());  // pending until the frame ends: already silent
    EXPECT_NEAR(m.Mix(1)[0], 0.25f, 1e-6f);
    m.engine.Frame(0.01);
    EXPECT_EQ(listed(), 1u);
}

TEST(MixerPlayback, WithNowhereToWritePlaybackMovesOnExactlyAsWhenMixed) {
    // Both get the same scene; one is mixed into a buffer, the other is given null and only moves
    // on.
    Mixer heard, unheard;
    std::vector<AudioSource*> sources;
    for (Mixer* m : {&heard, &unheard}) {
        AudioSource* s = m->Source(Ramp(3000), {4, 0, 9});
        s->loop = true;
        s->spatial = true;
        s->pitch = 1.37f;
        s->Play();
        s->PlayOneShot(Ramp(500), 0.5f);
        sources.push_back(s);
    }
    // Uneven block sizes, 2548 frames in all. At pitch 1.37 that is about 3490 samples, so the
    // loop of 3000 also wraps on the way. Positions must agree exactly, fractions included.
    for (std::size_t frames : {100u, 441u, 7u, 2000u}) {
        heard.Mix(frames);
        unheard.audio.Mix(unheard.engine, nullptr, frames);
        EXPECT_EQ(sources[0]->Time(), sources[1]->Time());
        EXPECT_EQ(sources[0]->IsPlaying(), sources[1]->IsPlaying());
    }
    EXPECT_EQ(heard.Mix(300), unheard.Mix(300)) << "the next block sounds the same in both";
}

TEST(MixerPlayback, NothingToPlayIsReportedOnceAndStaysSilent) {
    LogCapture log;
    Mixer m;
    AudioSource* s = m.Source(nullptr);
    s->Play();
    s->Play();
    // A clip without samples counts as nothing to play, just like no clip at all. The three
    // attempts on this source share a single log line.
    s->PlayOneShot(std::make_shared<AudioClip>());
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(SoundingFrames(m.Mix(10)), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("sound"));
}

TEST(MixerPlayback, OneShotsOverlapUpToTheirLimit) {
    Mixer m;
    AudioSource* gun = m.Source(nullptr);
    // The source has no clip of its own, and one-shots do not need one. Three more than the limit
    // are started, yet the level is that of the limit.
    for (std::size_t i = 0; i < AudioSource::MaxOneShots + 3; ++i) gun->PlayOneShot(Constant(100, 0.01f));
    const auto out = m.Mix(1);
    EXPECT_NEAR(out[0], 0.01f * AudioSource::MaxOneShots, 1e-6f);
}

TEST(MixerFrames, WithoutAnOutputPlaybackFollowsTheFramesRealTime) {
    Engine engine(EngineSettings{.fixedFrameTime = 0.1});
    AudioSystem audio;
    engine.AddSystem(&audio);
    auto* s = engine.CreateObject("jingle")->AddComponent<AudioSource>();
    s->clip = Constant(AudioSampleRate / 2, 0.5f);  // half a second
    s->Play();
    // Four frames of 0.1 s leave the half-second clip at 0.4; the two after them take it past its
    // end.
    for (int i = 0; i < 4; ++i) engine.Frame(0.1);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->Time(), 0.4, 1e-3);
    engine.Frame(0.1);
    engine.Frame(0.1);
    EXPECT_FALSE(s->IsPlaying());
    // The audio system is declared after the engine and so destroyed before it; it has to be taken
    // out first, or the engine would be left with a pointer to a dead object.
    engine.RemoveSystem(&audio);
}

TEST(MixerFrames, AnOutputGetsWhatItAsksFor) {
    Engine engine;
    AudioSystem audio;
    RecordingOutput device;
    audio.SetOutput(&device);
    engine.AddSystem(&audio);
    auto* s = engine.CreateObject("engine")->AddComponent<AudioSource>();
    s->clip = Constant(1000, 0.5f);
    s->loop = true;
    s->Play();
    device.wanted = 300;
    engine.Frame(1.0 / 60);
    device.wanted = 0;
    engine.Frame(1.0 / 60);
    device.wanted = 100000;  // a stall: catch-up is capped
    engine.Frame(1.0 / 60);
    // The three requests bring 300 frames, none, and a quarter of a second at most, with two
    // floats to a frame.
    EXPECT_EQ(device.written.size(), 2u * (300 + AudioSampleRate / 4));
    EXPECT_FLOAT_EQ(device.written.back(), 0.5f);
    engine.RemoveSystem(&audio);
}

TEST(MixerDeterminism, TheSameSceneMixesToTheSameSamples) {
    // Builds clips, engine and sources anew from the seed, so nothing carries over between runs.
    // The camera and the pitch change with every block, which brings gliding levels and reads
    // between samples into the comparison.
    auto run = [](std::uint32_t seed) {
        const SynthClips clips = SynthClips::Make(seed);
        Mixer m;
        AudioSource* engineSound = m.Source(clips.engineLoop, {5, 0, 20});
        engineSound->spatial = true;
        engineSound->loop = true;
        engineSound->pitch = 1.37f;
        engineSound->Play();
        AudioSource* gun = m.Source(clips.gunShot, {-30, 2, 40});
        gun->spatial = true;
        gun->PlayOneShot(clips.explosion, 0.7f);
        gun->Play();
        m.Source(clips.coins)->Play();
        std::vector<float> all;
        for (int block = 0; block < 40; ++block) {
            m.camera->SetPosition({static_cast<float>(block), 0, 0});
            engineSound->pitch = 1.0f + 0.01f * static_cast<float>(block);
            const auto out = m.Mix(735);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    const auto first = run(1);
    // The floats are compared exactly, over 40 blocks of 735 frames.
    EXPECT_EQ(first, run(1));
    EXPECT_NE(first, run(2));
    EXPECT_GT(SoundingFrames(first), 0u);
}
