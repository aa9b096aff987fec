#pragma once
// The daily reward's rules: once per calendar day the menu offers gold that grows with the
// streak of consecutive days claimed (the authored seven-day table), and the claim pays it into
// the progress record (saved at once) and into a running total kept in the preferences. The
// streak lives in the preference store, not the save file. Sits in the menu beside its panel
// (DailyRewardUIHandler), which it opens before its first frame when a reward is due.
//
// Dates are the local calendar day at 00:00, stored as "YYYY-MM-DDTHH:MM:SS". Checking is free
// of side effects on the streak, so reopening the menu before claiming keeps it; a clock set
// back neither pays again nor stops the streak for good (see CheckDailyReward).
#include <chrono>
#include <vector>

#include "game/rewards/PlayerPrefsEx.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace Vex::Plugins::DailyReward {

class DailyRewardUIHandler;
using Vex::Utils::DateTime;

class DailyRewardScript : public af::Component {
public:
    static constexpr const char* MoneyKey = "money";
    static constexpr const char* LastRewardKey = "CheckDailyReward";
    static constexpr const char* DaysKey = "CheckDailyRewardDays";
    static constexpr const char* ClaimedKey = "IsDailyRewardClaimed";
    static constexpr const char* CountdownKey = "nextCountdownStart";

    bool showAtStart = true;
    bool showDebugPanel = false;  // development builds only
    DailyRewardUIHandler* dailyRewardUIHandler = nullptr;
    std::vector<int> dailyRewardWeek{100, 200, 300, 400, 500, 600, 700};
    DateTime now{};  // today's local date when the component was made

    static inline const af::PerRun<DailyRewardScript> _instance{};
    // The registered component, or else the first one in the scene (then registered).
    static DailyRewardScript* instance(af::Engine& engine);
    // The result of the run's last check.
    static bool isDailyRewardAvaliable(const af::Engine& engine);

    // The stored state; a first read stores the default.
    int money() const;
    void set_money(int value) const;
    DateTime lastDailyReward() const;
    void set_lastDailyReward(DateTime value) const;
    DateTime nextDailyReward() const { return lastDailyReward() + std::chrono::days{1}; }
    DateTime nextCountdownStart() const;
    void set_nextCountdownStart(DateTime value) const;
    int rewardDaysCount() const;  // a stored count above 7 reads as 1
    void set_rewardDaysCount(int value) const;
    bool isDailyRewardClaimed() const;
    void set_isDailyRewardClaimed(bool value) const;

    void CheckAndShow();
    // Whether today's reward can be claimed. Yesterday claimed: the streak goes on. Today:
    // available unless claimed. A day or more missed: the streak starts again at day 1. The
    // last claim dated after today (the clock set back): nothing today, and the claim is
    // re-dated to today so that the streak goes on tomorrow. A stored date that cannot be
    // read fails the check (logged) and leaves the text stored.
    bool CheckDailyReward();
    // The claim: pays the streak day's amount when a reward is available and moves the streak
    // on. False when nothing was paid.
    bool ApplyReward();
    int GetRewardCount(int day) const;
    void AddMoney(int count);

    std::chrono::seconds GetTimeToReward() const;
    std::chrono::seconds GetTimeToCountdown() const;
    bool IsRewardAvailable() const;
    bool IsCountingDown() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    Vex::Utils::PlayerPrefsEx Prefs() const;
    bool lastCheck = false;
};

} // namespace Vex::Plugins::DailyReward
