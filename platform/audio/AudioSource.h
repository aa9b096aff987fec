#pragma once
// A sound attached to an object: the tank's engine loop, its gun, an explosion, the menu's
// jingles. Game code sets the fields and calls Play/Stop; the AudioSystem mixes it. A spatial
// source is heard by distance and side from the listener (the main camera); any other is heard
// as is, centred.
//
// Playback moves on whether or not a device is open and whatever the global volume, so "has the
// jingle finished" has the same answer muted, headless or with sound.
#include <vector>

#include "AudioClip.h"
#include "AudioSpatial.h"
#include "platform/engine/Component.h"

namespace af {

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    bool loop = false;
    bool playOnEnable = false;
    float volume = 1;  // 0..1
    // Playback speed: 2 is an octave up and lasts half as long. Kept within 1/16..16.
    float pitch = 1;
    bool spatial = false;
    float minDistance = 5;    // metres: full volume this close
    float maxDistance = 250;  // metres: silent this far
    AudioRolloff rolloff = AudioRolloff::Logarithmic;

    // Starts `clip` from its beginning (again, if it was playing). Without a clip, logs once and
    // stays silent.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    bool IsPlaying() const;
    // Seconds into the clip, 0 when stopped.
    double Time() const;

    // Plays `shot` once over whatever else plays (overlapping gun shots), with this source's
    // settings times `volumeScale`. The oldest gives way past MaxOneShots.
    void PlayOneShot(AudioClipPtr shot, float volumeScale = 1);
    static constexpr std::size_t MaxOneShots = 8;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct Voice {
        AudioClipPtr clip;
        double frame = 0;  // fractional read position, in clip frames
        float volumeScale = 1;
        StereoGain lastGain;
        bool started = false;  // false until it has been mixed once
        bool active = false;
    };

    void WarnNoClip(const char* what);

    Voice main;
    std::vector<Voice> shots;
    bool warnedNoClip = false;
};

// The sources of one engine that are enabled on active objects, in the order they were enabled:
// what a mixer walks each frame instead of every object of the scene. An engine service, made by
// the first source to be enabled; sources join it on enable and leave it on disable.
class AudioSourceList {
public:
    const std::vector<AudioSource*>& Sources() const { return sources; }

private:
    friend class AudioSource;
    std::vector<AudioSource*> sources;
};

} // namespace af
