/*
 * Fills a map from names to clips out of the synthesised set and answers lookups by name.
 */
#include "SoundBank.h"

#include "SynthClips.h"

namespace af {

SoundBank::SoundBank(const SynthClips& c) {
    Add(EngineLoop, c.engineLoop);
    Add(GunShot, c.gunShot);
    Add(Explosion, c.explosion);
    Add(WinJingle, c.winJingle);
    Add(LoseJingle, c.loseJingle);
    Add(Coins, c.coins);
    Add(ButtonClick, c.buttonClick);
    Add(HitClang, c.hitClang);
    Add(AlertBeep, c.alertBeep);
    Add(DryClick, c.dryClick);
    Add(KillThud, c.killThud);
}

void SoundBank::Add(std::string_view name, AudioClipPtr clip) {
    // A null clip leaves any entry of that name as it was; otherwise a repeated name replaces the
    // earlier clip.
    if (clip) clips[std::string(name)] = std::move(clip);
}

AudioClipPtr SoundBank::Find(std::string_view name) const {
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second;
}

} // namespace af
