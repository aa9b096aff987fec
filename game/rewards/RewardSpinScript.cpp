/*
 * Keeps the wheel's buttons in step with the supply of advertisements and gives the panel its
 * figures. The first frame registers and sets up the panel, then starts CheckAds, which polls,
 * enables the buttons once and ends. The panel starts it again whenever it opens through InitSpin
 * and after a finished spin. SpinWheel writes the drawn sector into itemNumber, and rewardCount()
 * turns that into an amount.
 */
#include "game/rewards/RewardSpinScript.h"

#include "game/ads/VexAdsManager.h"
#include "game/rewards/PlayerPrefsEx.h"
#include "game/rewards/RewardSpinUIHandler.h"
#include "game/rewards/SceneInstance.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/ButtonWidget.h"

namespace Vex::Plugins::RewardSpin {

RewardSpinScript* RewardSpinScript::instance(af::Engine& engine) {
    return Vex::Utils::RegisteredOrFirst(engine, _instance);
}

void RewardSpinScript::OnCreate() {
    if (!_instance(GetEngine())) _instance.Set(GetEngine(), this);
}

void RewardSpinScript::OnDestroyed() { _instance.Clear(GetEngine(), this); }

bool RewardSpinScript::AdsAvailable() const { return VexAdsManager::IsAvailableRewarded(GetEngine()); }

int RewardSpinScript::money() const {
    return Vex::Utils::PlayerPrefsEx(GetEngine().RequireService<af::Prefs>()).GetInt("money", 0);
}

void RewardSpinScript::AddMoney(int count) {
    Vex::Utils::PlayerPrefsEx(GetEngine().RequireService<af::Prefs>()).SetInt("money", money() + count);
}

// Without a set-up the amount is 0, which the panel shows as a loss.
int RewardSpinScript::rewardCount() const { return spinWheelSetup ? spinWheelSetup->GetReward(itemNumber) : 0; }

void RewardSpinScript::OnFirstFrame() {
    if (rewardSpinUIHandler) {
        // The panel does not register itself on creation, so it is done for it here.
        RewardSpinUIHandler::_instance.Set(GetEngine(), rewardSpinUIHandler);
        rewardSpinUIHandler->Init();
    }
    StartCheckAds();
}

void RewardSpinScript::StartCheckAds() { StartRoutine(CheckAds()); }

af::Routine RewardSpinScript::CheckAds() {
    for (;;) {
        // The answer is read before the wait, so even a ready advertisement brings the buttons
        // only after delayCheck seconds.
        const bool available = AdsAvailable();
        // Real time: the menu may sit under a frozen advertisement.
        co_await af::WaitRealtime(delayCheck);
        if (available) break;
    }
    if (rewardSpinUIHandler) {
        for (af::ButtonWidget* b : rewardSpinUIHandler->spinWheelBtn)
            if (b) b->GetObject().SetActive(true);
        if (rewardSpinUIHandler->spinBtn) rewardSpinUIHandler->spinBtn->interactable = true;
    } else {
        af::Log::Error("reward wheel: the wheel's interface controller (rewardSpinUIHandler) is not set");
    }
    co_await af::NextFrame();
}

} // namespace Vex::Plugins::RewardSpin
