#include "AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {
namespace {

// Catch-up after a stall: more than this is dropped rather than mixed all at once.
constexpr std::size_t MaxFramesPerMix = AudioSampleRate / 4;

float Sanitised(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? Clamp(v, lo, hi) : fallback; }

// Sums past full scale bend smoothly towards it instead of clipping flat: a gun shot over an
// engine over an explosion stays a boom rather than a crackle. Below the knee nothing changes.
float SoftLimit(float x) {
    constexpr float knee = 0.8f;
    const float m = std::fabs(x);
    if (m <= knee) return x;
    return std::copysign(knee + (1 - knee) * std::tanh((m - knee) / (1 - knee)), x);
}

float SampleAt(const std::vector<float>& s, double frame, bool loop) {
    const std::size_t i = static_cast<std::size_t>(frame);
    const float frac = static_cast<float>(frame - static_cast<double>(i));
    std::size_t j = i + 1;
    if (j >= s.size()) j = loop ? 0 : i;
    return s[i] + (s[j] - s[i]) * frac;
}

} // namespace

void AudioSystem::SetVolume(float value) {
    if (std::isnan(value)) {
        Log::Warning("audio: a global volume that is not a number was refused");
        return;
    }
    volume = Clamp01(value);
}

StereoGain AudioSystem::GainOf(const AudioSource& source) const {
    const float level = Sanitised(source.volume, 0, 1, 0) * volume;
    Object* ear = listener.Get();
    if (!source.spatial || !ear) return {level, level};
    const Vec3 at = source.GetObject().Position();
    const float distance = Distance(at, ear->Position());
    const float fall = DistanceGain(distance, source.minDistance, source.maxDistance, source.rolloff);
    const StereoGain pan = PanGain(ear->Position(), ear->Right(), at);
    return {level * fall * pan.left, level * fall * pan.right};
}

void AudioSystem::Mix(Engine& engine, float* stereo, std::size_t frames) {
    if (stereo) std::fill(stereo, stereo + 2 * frames, 0.0f);
    static const std::vector<AudioSource*> none;
    const AudioSourceList* list = engine.Service<AudioSourceList>();
    for (AudioSource* source : list ? list->Sources() : none) {
        // Listed while enabled on an active object; one whose destruction is pending is silent.
        if (source->IsDestroyed() || source->GetObject().IsDestroyed() || !source->IsPlaying()) continue;
        const StereoGain gain = GainOf(*source);
        const float pitch = Sanitised(source->pitch, 1.0f / 16, 16, 1);
        if (source->main.active) MixVoice(source->main, source->loop, pitch, gain, stereo, frames);
        for (AudioSource::Voice& shot : source->shots)
            if (shot.active)
                MixVoice(shot, false, pitch, {gain.left * shot.volumeScale, gain.right * shot.volumeScale}, stereo, frames);
        std::erase_if(source->shots, [](const AudioSource::Voice& v) { return !v.active; });
    }
    if (stereo)
        for (std::size_t i = 0; i < 2 * frames; ++i) stereo[i] = SoftLimit(stereo[i]);
}

// Gains glide from the last mix's to this one's across the block, so a moving source or a
// volume change does not step audibly.
void AudioSystem::MixVoice(AudioSource::Voice& voice, bool loop, float pitch, StereoGain gain, float* stereo,
                           std::size_t frames) {
    const std::vector<float>& s = voice.clip->samples;
    const double length = static_cast<double>(s.size());
    const StereoGain from = voice.started ? voice.lastGain : gain;
    voice.started = true;
    voice.lastGain = gain;
    const float steps = static_cast<float>(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        if (stereo) {
            const float t = static_cast<float>(i + 1) / steps;
            const float sample = SampleAt(s, voice.frame, loop);
            stereo[2 * i] += sample * (from.left + (gain.left - from.left) * t);
            stereo[2 * i + 1] += sample * (from.right + (gain.right - from.right) * t);
        }
        voice.frame += pitch;
        if (voice.frame >= length) {
            if (!loop) {
                voice.active = false;
                return;
            }
            voice.frame = std::fmod(voice.frame, length);
        }
    }
}

void AudioSystem::FrameEnd(Engine& engine) {
    std::size_t frames = 0;
    if (output) {
        frames = output->FramesWanted(engine.time.unscaledDeltaTime);
    } else {
        owedFrames += static_cast<double>(engine.time.unscaledDeltaTime) * AudioSampleRate;
        frames = static_cast<std::size_t>(owedFrames);
        owedFrames -= static_cast<double>(frames);
    }
    frames = std::min(frames, MaxFramesPerMix);
    if (frames == 0) return;
    if (!output) {
        Mix(engine, nullptr, frames);  // nobody listens: playback only moves on
        return;
    }
    scratch.resize(2 * frames);
    Mix(engine, scratch.data(), frames);
    output->Write(scratch.data(), frames);
}

} // namespace af
