/*
 * Shows the daily reward and passes the player's clicks to DailyRewardScript, which holds the
 * dates, the streak and the amounts. A claim takes two steps: the claim button opens the panel if
 * the script finds a reward due, and closing the panel has the script apply it. Redraws go through
 * UpdateUI, which keeps the day in countDay so that the debug controls can redraw the same day
 * later.
 */
#include "game/rewards/DailyRewardUIHandler.h"

#include "game/rewards/DailyRewardScript.h"
#include "game/rewards/WebEndpoints.h"
#include "game/rewards/SceneInstance.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Object.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace Vex::Plugins::DailyReward {

DailyRewardUIHandler* DailyRewardUIHandler::instance(af::Engine& engine) {
    return Vex::Utils::RegisteredOrFirst(engine, _instance);
}

DailyRewardScript* DailyRewardUIHandler::Script() const { return DailyRewardScript::instance(GetEngine()); }

void DailyRewardUIHandler::OnDestroyed() { _instance.Clear(GetEngine(), this); }

// Without a script the day set on the component, 1 by default, is drawn.
void DailyRewardUIHandler::OnFirstFrame() {
    if (DailyRewardScript* script = Script()) countDay = script->rewardDaysCount();
    UpdateUI(countDay);
}

void DailyRewardUIHandler::SetActive(bool active) {
    if (panel) panel->SetActive(active);
    if (active && audioSource) audioSource->Play();
}

void DailyRewardUIHandler::UpdateUI(int day) {
    countDay = day;
    SetStars(day);
    if (SubTitle) SetReward(day);
}

// With a count of 3 and seven stars, stars 0 to 2 are lit and their holders shown; stars 3 to 6 go
// dark but their holders stay untouched, so the empty places keep their room in the row.
void DailyRewardUIHandler::SetStars(int count) {
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
        af::ImageView* star = stars[static_cast<size_t>(i)];
        if (!star) continue;
        af::Object* holder = star->GetObject().Parent();
        if (i < count) {
            star->SetEnabled(true);
            if (i < countDayMax && holder) holder->SetActive(true);
        } else {
            star->SetEnabled(false);
            if (i > countDayMax && holder) holder->SetActive(false);
        }
    }
}

void DailyRewardUIHandler::SetReward(int day) {
    DailyRewardScript* script = Script();
    const int amount = script ? script->GetRewardCount(day) : 0;
    if (SubTitle) SubTitle->SetText(Vex::Utils::FormatText(subTitleValue, {std::to_string(amount)}));
    if (DailyCount) DailyCount->SetText(std::to_string(amount));
}

// The contents are redrawn before the panel appears, so it opens with the current streak day.
void DailyRewardUIHandler::OnClaimClick() {
    DailyRewardScript* script = Script();
    if (!script || !script->CheckDailyReward()) return;
    UpdateUI(script->rewardDaysCount());
    SetActive(true);
}

void DailyRewardUIHandler::OnCloseClick() {
    if (DailyRewardScript* script = Script()) script->ApplyReward();
    SetActive(false);
}

void DailyRewardUIHandler::OnClearPrefs() {
    if (!GetEngine().app.isDevelopmentBuild) return;
    GetEngine().RequireService<af::Prefs>().DeleteAll();
}

void DailyRewardUIHandler::OnResetClick() {
    if (!GetEngine().app.isDevelopmentBuild) return;
    if (DailyRewardScript* script = Script()) {
        script->set_lastDailyReward(script->now);
        script->set_isDailyRewardClaimed(false);
    }
    UpdateUI(countDay);
}

// This moves the script's own now and not the device clock, and pays nothing itself.
void DailyRewardUIHandler::OnAddDayClick() {
    if (!GetEngine().app.isDevelopmentBuild) return;
    if (DailyRewardScript* script = Script()) script->now += std::chrono::days{1};
    UpdateUI(countDay);
}

void DailyRewardUIHandler::OnAddHourClick() {
    if (!GetEngine().app.isDevelopmentBuild) return;
    if (DailyRewardScript* script = Script()) script->now += std::chrono::hours{1};
    UpdateUI(countDay);
}

} // namespace Vex::Plugins::DailyReward
