#pragma once
// The mixer. At the end of every frame it mixes the playing sources of the engine's active
// objects (the engine's AudioSourceList) into interleaved stereo floats and hands them to the output, if one is attached (the
// SDL back end); with none (headless, or no sound device) it still moves playback on by the
// frame's real time, so sounds end on time. Everything happens on the main thread.
//
// A service of the engine (Engine::AddService<AudioSystem>()): the engine runs it each frame and
// the ads gateway reaches its global volume through it.
#include <cstddef>
#include <vector>

#include "AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

namespace af {

// Where mixed sound goes. Implemented by the device back end.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Stereo frames to mix now so the device stays fed through the next `frameSeconds`.
    virtual std::size_t FramesWanted(double frameSeconds) = 0;
    // `stereo` holds 2 × `frames` floats, left then right, in −1..1.
    virtual void Write(const float* stereo, std::size_t frames) = 0;
};

class AudioSystem : public EngineSystem {
public:
    // The object whose position and right side spatial sources are heard from: the main camera.
    // Without one (or once it is destroyed) spatial sources are heard as if at the listener.
    void SetListener(Object* listener) { this->listener.Reset(listener); }
    Object* Listener() const { return listener.Get(); }

    // 0..1 over everything; 0 mutes (playback still moves on). Not-a-number is refused.
    void SetVolume(float volume);
    float Volume() const { return volume; }

    // Not owned; detach (nullptr) before it goes away.
    void SetOutput(AudioOutput* output) { this->output = output; }
    AudioOutput* Output() const { return output; }

    // Mixes the next `frames` stereo frames of every playing source in `engine` into `stereo`
    // (2 × frames floats, overwritten) and moves their playback on by as much. Levels up to 0.8
    // pass unchanged; louder sums are bent smoothly to stay inside −1..1. With `stereo` null the
    // playback moves on exactly as if mixed, and no sample is computed (no output attached).
    void Mix(Engine& engine, float* stereo, std::size_t frames);

    void FrameEnd(Engine& engine) override;

private:
    void MixVoice(AudioSource::Voice& voice, bool loop, float pitch, StereoGain gain, float* stereo, std::size_t frames);
    StereoGain GainOf(const AudioSource& source) const;

    Handle<Object> listener;
    float volume = 1;
    AudioOutput* output = nullptr;
    double owedFrames = 0;  // a frame's worth of time does not come in whole samples
    std::vector<float> scratch;
};

} // namespace af
