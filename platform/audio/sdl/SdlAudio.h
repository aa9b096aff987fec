#pragma once
// The sound device: opens SDL's default output and feeds it the AudioSystem's mix each frame.
// Samples are queued from the main thread (no callback thread), so the mixer needs no locks.
// When no device can be opened (no sound card, a server) it logs one line and leaves the
// system without an output: the game runs silent and sounds still end on time.
// SDL_AUDIODRIVER=dummy gives a device that accepts sound and plays nothing.
#include <SDL.h>

#include <cstddef>
#include <memory>

#include "platform/audio/AudioSystem.h"

namespace af {

class SdlAudio final : public AudioOutput {
public:
    // Always returns an object; IsOpen() says whether a device took it.
    static std::unique_ptr<SdlAudio> Open(AudioSystem& system);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool IsOpen() const { return device != 0; }

    std::size_t FramesWanted(double frameSeconds) override;
    void Write(const float* stereo, std::size_t frames) override;

private:
    explicit SdlAudio(AudioSystem& system) : system(system) {}

    AudioSystem& system;
    SDL_AudioDeviceID device = 0;
    bool subsystemStarted = false;
};

} // namespace af
