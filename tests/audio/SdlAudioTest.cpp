// The device back end with no sound card: SDL's dummy driver, and a driver that cannot start.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/sdl/SdlAudio.h"
#include "platform/engine/Log.h"

using namespace af;

// The mixer sits outside the inner block so that it outlives the device: the last check reads its
// output after the device has been destroyed.
TEST(SdlAudioDevice, TheDummyDriverTakesTheMix) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioSystem audio;
    {
        auto device = SdlAudio::Open(audio);
        ASSERT_TRUE(device->IsOpen());
        EXPECT_EQ(audio.Output(), device.get());
        EXPECT_GT(device->FramesWanted(1.0 / 60), 0u);

        Engine engine;
        engine.AddSystem(&audio);
        auto* s = engine.CreateObject("click")->AddComponent<AudioSource>();
        auto clip = std::make_shared<AudioClip>();
        // A hundred samples are fewer than the device wants for a sixtieth of a second, so a
        // single frame must play the clip to its end.
        clip->samples.assign(100, 0.5f);
        s->clip = clip;
        s->Play();
        engine.Frame(1.0 / 60);
        EXPECT_FALSE(s->IsPlaying()) << "the device asked for more than the clip";
        engine.RemoveSystem(&audio);
    }
    EXPECT_EQ(audio.Output(), nullptr) << "a closed device detaches itself";
}

TEST(SdlAudioDevice, NoDeviceMeansSilenceOneLineAndSoundsStillEnd) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    AudioSystem audio;
    auto device = SdlAudio::Open(audio);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(audio.Output(), nullptr);
    EXPECT_EQ(device->FramesWanted(1.0 / 60), 0u);
    device->Write(nullptr, 10);  // harmless
    // Exactly one line is expected in total, so neither FramesWanted nor Write on the closed
    // device may log anything of its own.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("silent"));

    Engine engine(EngineSettings{.fixedFrameTime = 0.05});
    engine.AddSystem(&audio);
    auto* s = engine.CreateObject("jingle")->AddComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    // The clip lasts 0.1 s and the three frames below cover 0.15 s, so the sound must run out even
    // though no device pulls samples.
    clip->samples.assign(AudioSampleRate / 10, 0.5f);
    s->clip = clip;
    s->Play();
    for (int i = 0; i < 3; ++i) engine.Frame(0.05);
    EXPECT_FALSE(s->IsPlaying());
    engine.RemoveSystem(&audio);
    // The variable belongs to the whole process, so a later test would otherwise inherit the bad
    // driver name.
    unsetenv("SDL_AUDIODRIVER");
}
