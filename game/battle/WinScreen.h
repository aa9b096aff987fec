#pragma once
// On the win popup: each time it opens, offers to double the reward for a rewarded video when
// one is available. A completed video pays the mission's reward once more and counts the
// popup's figure up to the doubled amount in real time (the battle is frozen behind it).
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace af {
class ButtonWidget;
}

class WinScreen : public af::Component {
public:
    af::ButtonWidget* doubleRewardButton = nullptr;
    bool rewardClicked = false;
    int reward = 0;  // the figure being counted up
    float money_anim_time = 1;  // seconds

protected:
    void OnEnable() override;

private:
    void DoubleReward();
    af::Routine CountUp();
};
