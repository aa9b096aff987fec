#pragma once
// The reward wheel's coordinator: registers the wheel's panel and keeps polling the ads gateway
// until a rewarded advertisement is ready, then shows the buttons that open and spin the wheel.
// Each spin costs one watched advertisement. Sits in the menu.
#include <memory>

#include "game/rewards/SpinWheelSetup.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace Vex::Plugins::RewardSpin {

class RewardSpinUIHandler;

class RewardSpinScript : public af::Component {
public:
    RewardSpinUIHandler* rewardSpinUIHandler = nullptr;
    std::shared_ptr<const SpinWheelSetup> spinWheelSetup;
    float delayCheck = 1;  // seconds between availability checks
    int itemNumber = 0;    // the sector of the last spin

    static inline const af::PerRun<RewardSpinScript> _instance{};
    static RewardSpinScript* instance(af::Engine& engine);

    bool AdsAvailable() const;
    int money() const;  // the daily reward's running total ("money")
    int rewardCount() const;
    void StartCheckAds();
    af::Routine CheckAds();
    void AddMoney(int count);  // adds to "money"; nothing calls it
    void ApplyReward() {}

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;
};

} // namespace Vex::Plugins::RewardSpin
