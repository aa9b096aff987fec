#pragma once
// The game's sounds, made from noise, oscillators and envelopes when the game starts, so there
// is no sound file to ship or lose. The same seed always gives the same samples. Each clip
// peaks below 1; the engine loop joins its end to its start without a click.
#include <cstdint>
#include <vector>

#include "AudioClip.h"

namespace af {

struct SynthClips {
    AudioClipPtr engineLoop;   // idle rumble of a tank engine, played looped with pitch for revs
    AudioClipPtr gunShot;
    AudioClipPtr explosion;
    AudioClipPtr winJingle;
    AudioClipPtr loseJingle;
    AudioClipPtr coins;
    AudioClipPtr buttonClick;

    static SynthClips Make(std::uint32_t seed = 1);
    std::vector<AudioClipPtr> All() const;
};

} // namespace af
