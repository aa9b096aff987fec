#pragma once
// The game's sounds, made from noise, oscillators and envelopes when the game starts, so there
// is no sound file to ship or lose. The same seed always gives the same samples. Each clip
// peaks below 1; the engine loop joins its end to its start without a click.
#include <array>
#include <cstdint>
#include <vector>

#include "AudioClip.h"

namespace af {

struct SynthClips {
    // What the synthesis below makes. Bump it whenever a clip would come out differently, so the
    // clips cached on disk (ClipCache) are made again; a test holds the clips to written-down
    // figures to catch a change that forgot to.
    static constexpr std::uint32_t Version = 2;

    AudioClipPtr engineLoop;   // idle rumble of a tank engine, played looped with pitch for revs
    AudioClipPtr gunShot;
    AudioClipPtr explosion;
    AudioClipPtr winJingle;
    AudioClipPtr loseJingle;
    AudioClipPtr coins;
    AudioClipPtr buttonClick;
    AudioClipPtr hitClang;     // a shell striking armour: what the player hears of a hit
    AudioClipPtr alertBeep;    // two short tones: an enemy seen, or seeing you
    AudioClipPtr dryClick;     // the trigger pulled on an empty gun
    AudioClipPtr killThud;     // a low boom and a falling tone: a tank destroyed by the player

    static SynthClips Make(std::uint32_t seed = 1);
    std::vector<AudioClipPtr> All() const;
    // The fields in the order of All(), to fill them from elsewhere (the cache).
    std::array<AudioClipPtr*, 11> Slots();
};

} // namespace af
