#pragma once
// An information label of the daily reward: the running total, the time left to the next
// reward or countdown, or one of the stored dates, refreshed when its RunOnState settings say.
#include <chrono>

#include "game/rewards/RunOnState.h"

namespace af {
class Label;
}

namespace Vex::Plugins::DailyReward {

class DailyRewardText : public Vex::Utils::RunOnState {
public:
    enum class InfoType {
        Money = 0,
        TimeToReward = 1,
        TimeToCountdown = 2,
        Now = 3,
        lastDailyReward = 4,
        nextDailyReward = 5,
        nextCountdownStart = 6,
        rewardDaysCount = 7,
    };

    af::Label* _text = nullptr;  // unset: the label on the same object
    std::chrono::seconds time{0};
    InfoType currentType = InfoType::Money;

    void RunMethod() override;
    // "HH:MM:SS" of a span's hours, minutes and seconds (days left out), each at least two
    // digits, with a minus sign for a span that has passed.
    static std::string SpanText(std::chrono::seconds span);

protected:
    void OnCreate() override;
};

} // namespace Vex::Plugins::DailyReward
