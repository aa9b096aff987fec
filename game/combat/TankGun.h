#pragma once
// The game's side of the kit's gun on one tank: the reload time is the tank's CurrentReload, a
// player's gun fires the special shell only from the stock in the progress record (and uses it
// up), every shell knows which tank fired it, the player's reload shows on the HUD, and a shot
// is mirrored to the other machines of a multiplayer room. Added beside the GunController by the
// tank's TankController, which wires it at creation.
#include <functional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class Engine;
class GunController;
class Object;
class ImageView;
struct AmmoRow;
}

class TankController;

class TankGun : public af::Component {
public:
    // Sets the kit's hooks of `gun` to the rules of `tank`.
    void Wire(TankController& tank, af::GunController& gun);

    // Receiver of "NetworkFire": another machine fired this tank's gun.
    void NetworkFire(int viewId);

    // Where this gun's reload shows; unset: the battle hub's indicator (a scene without a hub,
    // the tutorial, sets its own).
    af::Handle<af::ImageView> cooldownIndicator;

    // Heard within 30 to 500 units of the tank.
    static constexpr float SoundMinDistance = 30;
    static constexpr float SoundMaxDistance = 500;

    // What a player's gun may fire of `row` now.
    int PlayerShellStock(const af::AmmoRow& row) const;

    // The clip of a row's fire sound in the run's sound bank; the gun shot when the bank has no
    // clip of the row's key, silence without a bank.
    static af::AudioClipPtr FireSound(const af::Engine& engine, const af::AmmoRow& row);

private:
    void AfterFire(const af::AmmoRow& row);
    void ShowReload(float ratio) const;
    static void PlayFireSound(const af::AmmoRow& row, af::Object& tank);

    af::Handle<TankController> tank;
    af::Handle<af::GunController> gun;
};
