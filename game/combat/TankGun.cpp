#include "game/combat/TankGun.h"

#include <string>

#include "game/combat/CombatContext.h"
#include "game/combat/NetworkView.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/GunController.h"

std::function<af::ImageView*()> TankGun::tutorialCooldownIndicator;

void TankGun::Wire(TankController& owner, af::GunController& target) {
    tank.Reset(&owner);
    gun.Reset(&target);
    af::Handle<TankController> self(&owner);
    target.reloadTime = [self] { return self ? self->CurrentReload() : 0.0f; };
    target.playerShellStock = [](const af::AmmoRow& row) { return PlayerShellStock(row); };
    target.onShellFired = [self](af::Object& shell, const af::AmmoRow&) {
        if (auto* projectile = shell.GetComponent<Projectile>()) projectile->SetOwner(self.Get());
    };
    target.afterFire = [this](const af::AmmoRow& row) { AfterFire(row); };
    target.reloadIndicator = [this](float ratio) { ShowReload(ratio); };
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
