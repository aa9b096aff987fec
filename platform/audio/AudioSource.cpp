/*
 * Keeps the voices of one sound source: a main voice for its clip and a list of one-shots laid
 * over it. Enabling the component joins it to the engine's AudioSourceList and disabling removes
 * it, so the list doesn't keep a pointer to a disabled source.
 */
#include "AudioSource.h"

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {

void AudioSource::Play() {
    if (!clip || clip->samples.empty()) {
        WarnNoClip("Play");
        main = {};
        return;
    }
    // A fresh voice starts at frame 0 with started false; one-shots already playing carry on.
    main = Voice{clip, 0, 1, {}, false, true};
}

void AudioSource::Stop() {
    main = {};
    shots.clear();
}

bool AudioSource::IsPlaying() const {
    if (main.active) return true;
    for (const Voice& v : shots)
        if (v.active) return true;
    return false;
}

double AudioSource::Time() const { return main.active ? main.frame / AudioSampleRate : 0.0; }

void AudioSource::PlayOneShot(AudioClipPtr shot, float volumeScale) {
    if (!shot || shot->samples.empty()) {
        WarnNoClip("PlayOneShot");
        return;
    }
    // Finished shots go first, so a playing one is cut off only when eight are still active.
    std::erase_if(shots, [](const Voice& v) { return !v.active; });
    if (shots.size() >= MaxOneShots) shots.erase(shots.begin());
    shots.push_back(Voice{std::move(shot), 0, volumeScale, {}, false, true});
}

void AudioSource::OnEnable() {
    Engine& engine = GetEngine();
    AudioSourceList* list = engine.Service<AudioSourceList>();
    if (!list) list = &engine.AddService<AudioSourceList>();
    list->sources.push_back(this);
    if (playOnEnable) Play();
}

// A sound of a hidden or switched-off object stops rather than resuming later out of place.
void AudioSource::OnDisable() {
    Stop();
    if (AudioSourceList* list = GetEngine().Service<AudioSourceList>()) std::erase(list->sources, this);
}

void AudioSource::WarnNoClip(const char* what) {
    // One flag covers both Play and PlayOneShot, so a source logs this once in its lifetime.
    if (warnedNoClip) return;
    warnedNoClip = true;
    Log::Warning(std::string("audio: ") + what + " on '" + GetObject().Name() + "' has no clip (or an empty one); it stays silent");
}

} // namespace af
