/*
 * Pays gold for a rewarded advertisement and keeps a second request from starting while one is
 * pending. The block flag carries that state: a tap sets it, and the reward, the gateway's other
 * callback or a display failure clears it. OnEnable wires the click and the failure listener, and
 * OnDisable removes the listener.
 */
#include "game/menu/EarnButton.h"

#include <string>

#include "game/ads/VexAdsManager.h"
#include "game/data/PlayerData.h"
#include "game/menu/MenuAccess.h"
#include "platform/ads/AdsService.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void EarnButton::OnFirstFrame() { block = false; }

void EarnButton::OnEnable() {
    earnButton = GetObject().GetComponent<af::ButtonWidget>();
    earnImage = GetObject().GetComponent<af::ImageView>();
    earnText = GetObject().GetComponentInChildren<af::Label>(true);
    if (earnButton) {
        // Enabling can happen repeatedly; without this, one tap would call the handler once for
        // each time.
        earnButton->onClick.Clear();
        af::Handle<EarnButton> self(this);
        earnButton->onClick.Add([self] {
            if (EarnButton* b = self.Get()) b->EarnButtonHandler();
        });
    }
    // The gateway tells a failed display to nobody; the service tells it to whoever listens.
    if (af::AdsService* ads = GetEngine().Service<af::AdsService>()) {
        af::Handle<EarnButton> self(this);
        listened = ads;
        displayFailedHandler = ads->Events(af::AdFormat::Rewarded).displayFailed.Add([self](const std::string&, int) {
            if (EarnButton* b = self.Get()) b->block = false;
        });
    }
    af::Log::Info("ENABLE");
}

void EarnButton::OnDisable() {
    // The id is valid for the service that issued it, hence the stored pointer. Nulling it
    // afterwards makes a second call do nothing.
    if (listened) listened->Events(af::AdFormat::Rewarded).displayFailed.Remove(displayFailedHandler);
    listened = nullptr;
    displayFailedHandler = 0;
}

void EarnButton::OnFrame() {
    if (!earnButton) return;
    earnButton->interactable = GetEngine().app.isDevelopmentBuild || VexAdsManager::IsAvailableRewarded(GetEngine());
}

void EarnButton::EarnButtonHandler() {
    if (block) return;
    VexAdsManager* ads = VexAdsManager::Instance(GetEngine());
    if (!ads) return;
    // Set before the request, because a callback that ran inside ShowRewarded would clear the flag
    // first and a later assignment would leave the button stuck.
    block = true;
    af::Handle<EarnButton> self(this);
    ads->ShowRewarded(
        [self] {
            if (EarnButton* b = self.Get()) b->GiveReward();
        },
        [self] {
            // Not watched to the end, or none to show: nothing is paid and the button works again.
            if (EarnButton* b = self.Get()) b->block = false;
        });
}

void EarnButton::GiveReward() {
    af::Log::Info("Give Reward");
    // Cleared before the record is checked, so the button works again even when there is no record
    // to pay into.
    block = false;
    PlayerData* record = menu::Record(GetEngine());
    if (!record) return;
    record->gold += Reward;
    menu::RefreshGold(GetEngine());
    menu::SaveProgress(GetEngine());
}
