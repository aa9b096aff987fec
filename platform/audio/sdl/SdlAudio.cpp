#include "SdlAudio.h"

#include <algorithm>
#include <string>

#include "platform/engine/Log.h"

namespace af {
namespace {

constexpr std::size_t BytesPerFrame = 2 * sizeof(float);
// Queued ahead of the device: enough to ride out a slow frame, little enough to stay in step
// with the picture (a shot is heard within ~50 ms of the flash).
constexpr double MinimumLead = 0.05;  // seconds
constexpr double MaximumLead = 0.25;

} // namespace

std::unique_ptr<SdlAudio> SdlAudio::Open(AudioSystem& system) {
    std::unique_ptr<SdlAudio> audio(new SdlAudio(system));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no sound (") + SDL_GetError() + "); the game runs silent");
        return audio;
    }
    audio->subsystemStarted = true;

    SDL_AudioSpec want{};
    want.freq = AudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued from the main thread
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the device differs, so the mixer always makes 44.1 kHz
    // stereo floats.
    audio->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio->device == 0) {
        Log::Warning(std::string("audio: no sound device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio->subsystemStarted = false;
        return audio;
    }
    SDL_PauseAudioDevice(audio->device, 0);
    system.SetOutput(audio.get());
    Log::Info(std::string("audio: playing through '") + SDL_GetCurrentAudioDriver() + "'");
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device) {
        if (system.Output() == this) system.SetOutput(nullptr);
        SDL_CloseAudioDevice(device);
    }
    if (subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t SdlAudio::FramesWanted(double frameSeconds) {
    if (!device) return 0;
    const double lead = std::clamp(2 * frameSeconds, MinimumLead, MaximumLead);
    const auto target = static_cast<std::size_t>(lead * AudioSampleRate);
    const std::size_t queued = SDL_GetQueuedAudioSize(device) / BytesPerFrame;
    return queued >= target ? 0 : target - queued;
}

void SdlAudio::Write(const float* stereo, std::size_t frames) {
    if (!device || frames == 0) return;
    if (SDL_QueueAudio(device, stereo, static_cast<Uint32>(frames * BytesPerFrame)) != 0) {
        // The device went away (unplugged); carry on silent rather than queue into nothing.
        Log::Warning(std::string("audio: the sound device stopped (") + SDL_GetError() + "); the game runs silent");
        if (system.Output() == this) system.SetOutput(nullptr);
        SDL_CloseAudioDevice(device);
        device = 0;
    }
}

} // namespace af
