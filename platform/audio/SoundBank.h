#pragma once
// The run's sounds, found by name: a service of the engine (Engine::AddService<SoundBank>()),
// so every component that plays something asks the same bank and two runs share nothing.
// Filled with the synthesised set at start-up; names are plain words ("gun", "win"...).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "AudioClip.h"

namespace af {

struct SynthClips;

class SoundBank {
public:
    static constexpr std::string_view EngineLoop = "engine";
    static constexpr std::string_view GunShot = "gun";
    static constexpr std::string_view Explosion = "explosion";
    static constexpr std::string_view WinJingle = "win";
    static constexpr std::string_view LoseJingle = "lose";
    static constexpr std::string_view Coins = "coins";
    static constexpr std::string_view ButtonClick = "click";
    static constexpr std::string_view HitClang = "hit";
    static constexpr std::string_view AlertBeep = "alert";
    static constexpr std::string_view DryClick = "empty";
    static constexpr std::string_view KillThud = "kill";

    SoundBank() = default;
    // The synthesised clips under the names above.
    explicit SoundBank(const SynthClips& clips);

    void Add(std::string_view name, AudioClipPtr clip);
    // Null when there is no clip of that name.
    AudioClipPtr Find(std::string_view name) const;
    size_t Count() const { return clips.size(); }

private:
    std::map<std::string, AudioClipPtr, std::less<>> clips;
};

} // namespace af
