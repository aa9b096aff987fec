/*
 * Runs the double-reward offer of the win popup. Opening it rearms the button, a click asks for a
 * rewarded video, and that video's callback pays the gold, saves the record and starts the
 * count-up. The payment hangs on the callback alone, not on the click.
 */
#include "game/battle/WinScreen.h"

#include <string>

#include "game/ads/VexAdsManager.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"

void WinScreen::OnEnable() {
    rewardClicked = false;
    if (!doubleRewardButton) return;
    // The popup can open again; without this each opening would add one more handler to the same
    // click.
    doubleRewardButton->onClick.Clear();
    doubleRewardButton->GetObject().SetActive(VexAdsManager::IsAvailableRewarded(GetEngine()));
    // The callback can outlive the popup, so both lambdas go through the handle and not a bare
    // pointer.
    af::Handle<WinScreen> self(this);
    doubleRewardButton->onClick.Add([self] {
        WinScreen* screen = self.Get();
        if (!screen) return;
        screen->rewardClicked = true;
        if (VexAdsManager* ads = VexAdsManager::Instance(screen->GetEngine())) {
            ads->ShowRewarded([self] {
                if (WinScreen* s = self.Get()) s->DoubleReward();
            });
        }
        screen->doubleRewardButton->GetObject().SetActive(false);
    });
}

void WinScreen::DoubleReward() {
    GameManager* hub = GameManager::instance(GetEngine());
    if (!hub || !hub->playerData || hub->playerData->missions.empty()) return;
    PlayerData& record = *hub->playerData;
    const float paid = record.missions[static_cast<size_t>(hub->CurrentMissionIndex())].reward;
    record.gold += paid;
    // A reward of 150 adds 150 gold here and shows 300.
    reward = static_cast<int>(paid) * 2;
    if (reward != 0) StartRoutine(CountUp());
    hub->SaveProgress();
}

af::Routine WinScreen::CountUp() {
    float t = 0;
    while (t < money_anim_time) {
        GameManager* hub = GameManager::instance(GetEngine());
        if (hub && hub->guiManager && hub->guiManager->reward)
            hub->guiManager->reward->SetText(
                std::to_string(static_cast<int>(t / money_anim_time * static_cast<float>(reward))));
        t += GetEngine().time.unscaledDeltaTime;
        co_await af::NextFrame();
    }
    // The loop stops short of the full figure, so the exact one is written last.
    GameManager* hub = GameManager::instance(GetEngine());
    if (hub && hub->guiManager && hub->guiManager->reward)
        hub->guiManager->reward->SetText(std::to_string(reward));
}
