#include "game/combat/TankGun.h"

#include <string>

#include "game/combat/CombatContext.h"
#include "game/combat/NetworkView.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/GunController.h"

std::function<af::ImageView*()> TankGun::tutorialCooldownIndicator;
std::function<af::AudioClipPtr(const std::string&)> TankGun::fireSounds;

void TankGun::Wire(TankController& owner, af::GunController& target) {
    tank.Reset(&owner);
    gun.Reset(&target);
    af::Handle<TankController> self(&owner);
    target.reloadTime = [self] { return self ? self->CurrentReload() : 0.0f; };
    target.playerShellStock = [](const af::AmmoRow& row) { return PlayerShellStock(row); };
    target.onShellFired = [self](af::Object& shell, const af::AmmoRow&) {
        if (auto* projectile = shell.GetComponent<Projectile>()) projectile->SetOwner(self.Get());
    };
    target.playFireSound = [](const af::AmmoRow& row, af::Object& tank) { PlayFireSound(row, tank); };
    af::Handle<TankGun> extension(this);
    target.afterFire = [extension](const af::AmmoRow& row) {
        if (extension) extension->AfterFire(row);
    };
    target.reloadIndicator = [extension](float ratio) {
        if (extension) extension->ShowReload(ratio);
    };
}

int TankGun::PlayerShellStock(const af::AmmoRow& row) {
    const PlayerData* record = CurrentPlayerRecord();
    return record ? record->ammoAmount : 0;
}

void TankGun::AfterFire(const af::AmmoRow& row) {
    af::GunController* g = gun.Get();
    // A computer's gun fires from its own count; only the player's shots use up the stock the
    // player bought.
    if (!row.infinityAmmo && g && !g->IsComputerDriven()) {
        if (PlayerData* record = CurrentPlayerRecord()) {
            record->ammoAmount -= 1;
            if (GameManager::instance && GameManager::instance->additionalAmmoAmountLabel)
                GameManager::instance->additionalAmmoAmountLabel->SetText(std::to_string(record->ammoAmount));
        }
    }
    TankController* t = tank.Get();
    if (InMultiplayerBattle() && t && t->networkView)
        t->networkView->Rpc("NetworkFire", NetworkView::RpcTarget::Others, {t->networkView->ViewId()});
}

void TankGun::PlayFireSound(const af::AmmoRow& row, af::Object& tank) {
    af::AudioClipPtr clip = fireSounds ? fireSounds(row.fireSound) : nullptr;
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
    tank.GetEngine().Destroy(holder, static_cast<float>(clip->Seconds()));
}

void TankGun::ShowReload(float ratio) const {
    af::ImageView* indicator = nullptr;
    if (GameManager::instance)
        indicator = GameManager::instance->cooldownIndicator;
    else if (tutorialCooldownIndicator)
        indicator = tutorialCooldownIndicator();
    if (indicator) indicator->SetFillAmount(ratio);
}

void TankGun::NetworkFire(int viewId) {
    TankController* t = tank.Get();
    af::GunController* g = gun.Get();
    if (!t || !g || !t->networkView || t->networkView->ViewId() != viewId) return;
    g->FireMirror();
}
