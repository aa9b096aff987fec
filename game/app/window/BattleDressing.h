#pragma once
// What the window adds to a battle scene so it can be seen and heard, without the rules
// knowing: an armour bar standing over every other tank (the combat code's ArmorIndicator on a
// world canvas, filled from the tank's armour each frame), an engine loop per tank whose pitch
// follows its speed, a bang at every explosion, the main camera behind the player's turret and
// the mixer's listener on that camera, and each team bar's picture of its tank (TankIcons).
// Added to each battle scene, and to the tutorial's, once its builder has run.
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class AudioSource;
class AudioSystem;
class ParticleEmitter;
}

class ArmorIndicator;
class IngameTankInfo;
class TankController;

namespace app {

class BattleDressing : public af::Component {
public:
    // The sounds come from the run's sound bank; the listener goes to `audio`.
    explicit BattleDressing(af::AudioSystem* audio) : audio(audio) {}

    static constexpr float BarWidth = 2.6f;   // metres
    static constexpr float BarHeight = 0.32f;
    // Engine pitch at a standstill and at the tank's top speed.
    static constexpr float IdlePitch = 0.7f;
    static constexpr float FullPitch = 1.6f;
    // The follow camera behind the player's turret, metres.
    static constexpr float CameraDistance = 14;
    static constexpr float CameraHeight = 5.0f;
    static constexpr float CameraLookHeight = 2.8f;

    // Tanks dressed so far (for tests and the benchmark).
    size_t DressedTanks() const { return tanks.size(); }

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnAfterFrame() override;

private:
    struct Dressed {
        af::Handle<TankController> tank;
        af::Handle<ArmorIndicator> bar;
        af::Handle<af::AudioSource> engine;
        af::Handle<IngameTankInfo> iconOn;  // the bar that has the picture (an online bar can be replaced)
    };
    void Dress(TankController& tank, bool playerSide, bool isPlayer);
    void ShowIcon(TankController& tank);
    void FollowPlayerTurret();
    void SoundExplosions();

    af::AudioClipPtr engineLoop;
    af::AudioClipPtr explosion;
    af::AudioSystem* audio = nullptr;
    std::vector<Dressed> tanks;
    std::unordered_set<const af::ParticleEmitter*> heardBlasts;
    af::Handle<TankController> cameraOn;
};

} // namespace app
