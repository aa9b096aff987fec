/*
 * Carries a spin from the tap to the result popup. OnClickSpin asks for an advertisement; a
 * watched one leads through ActivateSpin to SpinWheel::StartSpin, and any other outcome goes back
 * to InitSpin. The wheel calls AddMoney when it draws the sector and SpinCompleted when it stops,
 * so the popups only report a prize that was handed over earlier. RewardSpinScript holds the
 * sector number and the availability check that both ends of this path rely on.
 */
#include "game/rewards/RewardSpinUIHandler.h"

#include "game/ads/VexAdsManager.h"
#include "game/rewards/GoldPayout.h"
#include "game/rewards/RewardSpinScript.h"
#include "game/rewards/SpinWheel.h"
#include "game/rewards/WebEndpoints.h"
#include "game/rewards/SceneInstance.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"

namespace Vex::Plugins::RewardSpin {

RewardSpinUIHandler* RewardSpinUIHandler::instance(af::Engine& engine) {
    return Vex::Utils::RegisteredOrFirst(engine, _instance);
}

void RewardSpinUIHandler::OnDestroyed() { _instance.Clear(GetEngine(), this); }

void RewardSpinUIHandler::Init() {
    RewardSpinScript* script = RewardSpinScript::instance(GetEngine());
    if (moneyText && script) moneyText->SetText(std::to_string(script->money()));
    // Without a spin button the flag stays false, so a later Init() can still bind the handlers
    // once the button is set.
    if (!spinBtn || initialised) return;
    initialised = true;  // the handlers are added once, however often the panel is set up
    const bool available = VexAdsManager::IsAvailableRewarded(GetEngine());
    for (af::ButtonWidget* b : spinWheelBtn) {
        if (!b) continue;
        b->onClick.Add([this] { InitSpin(); });
        b->GetObject().SetActive(available);
    }
    spinBtn->onClick.Add([this] { OnClickSpin(); });
    spinBtn->interactable = available;
}

void RewardSpinUIHandler::InitSpin() {
    SetActive(true);
    if (RewardSpinScript* script = RewardSpinScript::instance(GetEngine())) {
        // The total may have grown since the panel was set up (a daily reward claimed).
        if (moneyText) moneyText->SetText(std::to_string(script->money()));
        // Turns the spin button back on when an advertisement is ready; after an unwatched one it
        // is still off from OnClickSpin.
        script->StartCheckAds();
        script->itemNumber = 0;
    }
}

void RewardSpinUIHandler::OnClickSpin() {
    if (spinBtn) spinBtn->interactable = false;
    VexAdsManager* ads = VexAdsManager::Instance(GetEngine());
    if (!ads) {
        af::Log::Warning("reward wheel: no advertising in this run; no spin");
        InitSpin();
        return;
    }
    // The panel may be destroyed while the advertisement is showing, so the callbacks hold a
    // handle and test it instead of using a bare pointer.
    af::Handle<RewardSpinUIHandler> self(this);
    ads->ShowRewarded([self] { if (self) self->ActivateSpin(); }, [self] { if (self) self->InitSpin(); });
}

void RewardSpinUIHandler::ActivateSpin() {
    if (SpinWheel* wheel = SpinWheel::instance(GetEngine())) wheel->StartSpin();
}

void RewardSpinUIHandler::SpinCompleted() {
    RewardSpinScript* script = RewardSpinScript::instance(GetEngine());
    if (!script) return;
    // The spin button has been off since the tap; this check enables it for the next spin.
    script->StartCheckAds();
    SetReward(script->itemNumber, script->rewardCount());
}

void RewardSpinUIHandler::SetReward(int idItem, int count) {
    // An amount of 0 is a losing sector: only the popups change, with no title and no coin sound.
    if (count == 0) {
        if (popupWin) popupWin->SetActive(false);
        if (popupLose) popupLose->SetActive(true);
        return;
    }
    RewardSpinScript* script = RewardSpinScript::instance(GetEngine());
    const int n = script && script->spinWheelSetup ? static_cast<int>(script->spinWheelSetup->rewardsList.size()) : 0;
    // Sector 0 and any index outside the list take the first title. With 8 sectors, 1 to 7 take
    // the second.
    const std::string& format = idItem >= 1 && idItem < n ? formatTitle[1] : formatTitle[0];
    if (textTitle) textTitle->SetText(Vex::Utils::FormatText(format, {std::to_string(count)}));
    if (textCount) textCount->SetText(std::to_string(count));
    if (popupWin) popupWin->SetActive(true);
    if (popupLose) popupLose->SetActive(false);
    if (soundCoins) soundCoins->Play();
}

// Called at the draw, before the wheel turns; a losing sector passes 0.
void RewardSpinUIHandler::AddMoney(int count) { Vex::Utils::PayGold(GetEngine(), count); }

void RewardSpinUIHandler::SetActive(bool active) {
    if (active) {
        if (panel) panel->SetActive(true);
        return;
    }
    // Closing takes two steps: while a popup is up, the first call hides only the popups, and the
    // next one hides the panel.
    const bool popupShown = (popupWin && popupWin->IsActiveSelf()) || (popupLose && popupLose->IsActiveSelf());
    if (popupShown) {
        if (popupWin) popupWin->SetActive(false);
        if (popupLose) popupLose->SetActive(false);
        return;
    }
    if (panel) panel->SetActive(false);
}

} // namespace Vex::Plugins::RewardSpin
