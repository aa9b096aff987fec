/*
 * Plugs the game's rules into a general gun controller. Wire keeps handles to the tank and the gun
 * and fills the controller's hooks, which then ask here for the reload time and the shell stock
 * and report back after a shot. AfterFire takes a shell from the progress record and calls
 * NetworkFire on the other machines, where the gun with the matching view id fires a mirrored
 * shot.
 */
#include "game/combat/TankGun.h"

#include <string>

#include "game/combat/CombatContext.h"
#include "game/combat/NetworkView.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/GunController.h"

void TankGun::Wire(TankController& owner, af::GunController& target) {
    tank.Reset(&owner);
    gun.Reset(&target);
    // The hooks hold handles and test them at each call: an empty one gives a reload time or a
    // stock of 0, and skips AfterFire and ShowReload.
    af::Handle<TankController> self(&owner);
    target.reloadTime = [self] { return self ? self->CurrentReload() : 0.0f; };
    af::Handle<TankGun> extension(this);
    target.playerShellStock = [extension](const af::AmmoRow& row) { return extension ? extension->PlayerShellStock(row) : 0; };
    target.onShellFired = [self](af::Object& shell, const af::AmmoRow&) {
        if (auto* projectile = shell.GetComponent<Projectile>()) projectile->SetOwner(self.Get());
    };
    target.playFireSound = [](const af::AmmoRow& row, af::Object& tank) { PlayFireSound(row, tank); };
    target.afterFire = [extension](const af::AmmoRow& row) {
        if (extension) extension->AfterFire(row);
    };
    target.reloadIndicator = [extension](float ratio) {
        if (extension) extension->ShowReload(ratio);
    };
}

// The row is not consulted: the record holds one count, returned whichever row is asked about, and
// 0 without a record.
int TankGun::PlayerShellStock(const af::AmmoRow& row) const {
    const PlayerData* record = CurrentPlayerRecord(GetEngine());
    return record ? record->ammoAmount : 0;
}

void TankGun::AfterFire(const af::AmmoRow& row) {
    af::GunController* g = gun.Get();
    // A computer's gun fires from its own count; only the player's shots use up the stock the
    // player bought.
    if (!row.infinityAmmo && g && !g->IsComputerDriven()) {
        // The label is written from the count just reduced, so the two agree. Without a hub or a
        // label the stock still goes down.
        if (PlayerData* record = CurrentPlayerRecord(GetEngine())) {
            record->ammoAmount -= 1;
            if (const GameManager* hub = GameManager::instance(GetEngine()); hub && hub->additionalAmmoAmountLabel)
                hub->additionalAmmoAmountLabel->SetText(std::to_string(record->ammoAmount));
        }
    }
    // This stands outside the stock test, so computer-driven shots and shots of endless ammunition
    // are sent too.
    TankController* t = tank.Get();
    if (InMultiplayerBattle(GetEngine()) && t && t->networkView)
        t->networkView->Rpc("NetworkFire", NetworkView::RpcTarget::Others, {t->networkView->ViewId()});
}

void TankGun::PlayFireSound(const af::AmmoRow& row, af::Object& tank) {
    af::AudioClipPtr clip = FireSound(tank.GetEngine(), row);
    if (!clip) return;
    // A source of its own per shot, so shots overlap, gone once the clip has played.
    af::Object* holder = tank.GetEngine().CreateObject("FireSound", &tank);
    auto* source = holder->AddComponent<af::AudioSource>();
    source->clip = clip;
    source->spatial = true;
    source->minDistance = SoundMinDistance;
    source->maxDistance = SoundMaxDistance;
    source->volume = 1;
    source->loop = false;
    source->Play();
    // The delay is the clip's length in seconds; since the source doesn't loop, nothing is cut
    // off.
    tank.GetEngine().Destroy(holder, static_cast<float>(clip->Seconds()));
}

af::AudioClipPtr TankGun::FireSound(const af::Engine& engine, const af::AmmoRow& row) {
    const af::SoundBank* bank = engine.Service<af::SoundBank>();
    if (!bank) return nullptr;
    af::AudioClipPtr clip = bank->Find(row.fireSound);
    return clip ? clip : bank->Find(af::SoundBank::GunShot);
}

void TankGun::ShowReload(float ratio) const {
    af::ImageView* indicator = cooldownIndicator.Get();
    // An indicator set on this component wins over the hub's; with neither, the ratio is dropped.
    if (!indicator)
        if (const GameManager* hub = GameManager::instance(GetEngine())) indicator = hub->cooldownIndicator;
    if (indicator) indicator->SetFillAmount(ratio);
}

void TankGun::NetworkFire(int viewId) {
    TankController* t = tank.Get();
    af::GunController* g = gun.Get();
    // A call carrying another tank's view id is ignored, as is any call before Wire has set both
    // handles.
    if (!t || !g || !t->networkView || t->networkView->ViewId() != viewId) return;
    g->FireMirror();
}
