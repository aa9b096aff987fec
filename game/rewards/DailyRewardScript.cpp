/*
 * Decides whether today's reward is due, opens the panel for it and pays the claim. The streak's
 * state is read from and written to the preferences on each access, so the component itself holds
 * only the date fixed at creation and the last check's result. CheckDailyReward compares that date
 * with the last claim. CheckAndShow and ApplyReward both go through it, and the claim then moves
 * the stored state on before the gold is paid.
 */
#include "game/rewards/DailyRewardScript.h"

#include "game/rewards/DailyRewardUIHandler.h"
#include "game/rewards/GoldPayout.h"
#include "game/rewards/RewardClock.h"
#include "game/rewards/SceneInstance.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/engine/prefs/Prefs.h"

namespace Vex::Plugins::DailyReward {

using namespace std::chrono;

DailyRewardScript* DailyRewardScript::instance(af::Engine& engine) {
    return Vex::Utils::RegisteredOrFirst(engine, _instance);
}

// Reads the cached result without checking again; false when no component is registered or no
// check has run.
bool DailyRewardScript::isDailyRewardAvaliable(const af::Engine& engine) {
    const DailyRewardScript* live = _instance(engine);
    return live && live->lastCheck;
}

Vex::Utils::PlayerPrefsEx DailyRewardScript::Prefs() const {
    return Vex::Utils::PlayerPrefsEx(GetEngine().RequireService<af::Prefs>());
}

int DailyRewardScript::money() const { return Prefs().GetInt(MoneyKey, 0); }
void DailyRewardScript::set_money(int value) const { Prefs().SetInt(MoneyKey, value); }
// Defaults to today, so a first run sees a difference of 0 days with nothing claimed, and day 1 is
// offered at once.
DateTime DailyRewardScript::lastDailyReward() const {
    return Prefs().GetDateTime(LastRewardKey, Vex::Utils::LocalToday(GetEngine()));
}
void DailyRewardScript::set_lastDailyReward(DateTime value) const { Prefs().SetDateTime(LastRewardKey, value); }
DateTime DailyRewardScript::nextCountdownStart() const {
    return Prefs().GetDateTime(CountdownKey, Vex::Utils::LocalNow(GetEngine()));
}
void DailyRewardScript::set_nextCountdownStart(DateTime value) const { Prefs().SetDateTime(CountdownKey, value); }
// Claiming day 7 stores 8, which reads as 1 here, so the week starts over.
int DailyRewardScript::rewardDaysCount() const {
    const int stored = Prefs().GetInt(DaysKey, 1);
    return stored > 7 ? 1 : stored;
}
void DailyRewardScript::set_rewardDaysCount(int value) const { Prefs().SetInt(DaysKey, value); }
bool DailyRewardScript::isDailyRewardClaimed() const { return Prefs().GetBool(ClaimedKey, false); }
void DailyRewardScript::set_isDailyRewardClaimed(bool value) const { Prefs().SetBool(ClaimedKey, value); }

void DailyRewardScript::OnCreate() {
    // Fixed here for the component's life: checks and claims use this date, while the countdowns
    // below read the running clock.
    now = Vex::Utils::LocalToday(GetEngine());
    if (!_instance(GetEngine())) _instance.Set(GetEngine(), this);
    if (dailyRewardUIHandler) DailyRewardUIHandler::_instance.Set(GetEngine(), dailyRewardUIHandler);
}

void DailyRewardScript::OnDestroyed() { _instance.Clear(GetEngine(), this); }

void DailyRewardScript::OnFirstFrame() {
    // Repeated from OnCreate, which skips it while the field is null; a handler assigned after
    // that is registered here.
    if (dailyRewardUIHandler) DailyRewardUIHandler::_instance.Set(GetEngine(), dailyRewardUIHandler);
    if (showAtStart) CheckAndShow();
    if (GetEngine().app.isDevelopmentBuild && showDebugPanel)
        if (DailyRewardUIHandler* panel = DailyRewardUIHandler::instance(GetEngine()); panel && panel->debugPanel)
            panel->debugPanel->SetActive(true);
}

void DailyRewardScript::CheckAndShow() {
    if (!CheckDailyReward()) return;
    DailyRewardUIHandler* panel = DailyRewardUIHandler::instance(GetEngine());
    if (!panel) {
        af::Log::Warning("daily reward: a reward is due but the scene has no panel to show it");
        return;
    }
    // The day is read after the check, which may have reset it to 1.
    panel->SetActive(true);
    panel->UpdateUI(rewardDaysCount());
}

bool DailyRewardScript::CheckDailyReward() {
    bool available = false;
    try {
        const DateTime last = lastDailyReward();
        // Both dates are midnights, so whole days come out exact and can be compared with ==.
        // Claimed on Monday, Tuesday gives 1 and continues the streak, Thursday gives 3 and
        // restarts it.
        const double d = duration<double>(now - last).count() / 86400.0;
        rewardDaysCount();  // stores the first day on the first run
        const bool claimed = isDailyRewardClaimed();
        if (d == 1 && claimed) {
            available = true;  // yesterday's was claimed: the streak goes on
        } else if (d == 0) {
            available = !claimed;
        } else if (d < 0) {
            // The last claim is dated after today: the clock was set back. Nothing today; from
            // today on the clock as it now runs counts, so tomorrow continues the streak.
            available = false;
            set_lastDailyReward(now);
            set_isDailyRewardClaimed(true);
        } else {
            // Also reached when the difference is 1 but nothing was claimed. The last date stays
            // unchanged, so a repeated check ends here again until the claim.
            set_rewardDaysCount(1);  // a day or more was missed
            available = true;
        }
    } catch (const Vex::Utils::PrefsFormatError& e) {
        af::Log::Error(std::string("daily reward: ") + e.what() + "; no reward can be checked or claimed");
        available = false;
    }
    lastCheck = available;
    return available;
}

bool DailyRewardScript::ApplyReward() {
    if (!CheckDailyReward()) return false;
    // Read after the check, which restarts a broken streak at day 1.
    const int day = rewardDaysCount();
    // All three are stored before paying: a second call then finds a difference of 0 with the
    // claim set and pays nothing. On day 3 the count becomes 4 and the third amount is paid.
    set_lastDailyReward(now);
    set_rewardDaysCount(day + 1);
    set_isDailyRewardClaimed(true);
    AddMoney(GetRewardCount(day));
    return true;
}

int DailyRewardScript::GetRewardCount(int day) const {
    // Needed before the clamp, whose upper bound would be -1 for an empty table. With seven
    // entries, day 9 takes the last amount and day 0 the first.
    if (dailyRewardWeek.empty()) return 0;
    const int last = static_cast<int>(dailyRewardWeek.size()) - 1;
    return dailyRewardWeek[static_cast<size_t>(std::clamp(day - 1, 0, last))];
}

void DailyRewardScript::AddMoney(int count) {
    // The preferences keep a running total of their own beside the gold paid out on the next line.
    set_money(money() + count);
    Vex::Utils::PayGold(GetEngine(), count);
    af::Log::Info("daily reward: added " + std::to_string(count) + " gold");
}

// Counts to the midnight after the last claim's date: claimed today, at 18:00 six hours remain.
// Zero or less means that the day has passed.
seconds DailyRewardScript::GetTimeToReward() const { return nextDailyReward() - Vex::Utils::LocalNow(GetEngine()); }
seconds DailyRewardScript::GetTimeToCountdown() const {
    return nextCountdownStart() - Vex::Utils::LocalNow(GetEngine());
}
bool DailyRewardScript::IsRewardAvailable() const { return GetTimeToReward() <= seconds{0}; }
bool DailyRewardScript::IsCountingDown() const {
    // The reward must still lie ahead and the countdown's start must have been reached. An unset
    // start is stored as the current time, so counting begins at once.
    return GetTimeToReward() > seconds{0} && GetTimeToCountdown() <= seconds{0};
}

} // namespace Vex::Plugins::DailyReward
