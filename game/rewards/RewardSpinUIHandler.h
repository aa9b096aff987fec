#pragma once
// The reward wheel's panel: the buttons that open it and spin it, the running total, and the
// win and lose popups. A spin needs a watched rewarded advertisement (through VexAdsManager);
// one that was not watched keeps the panel open and waits for the next advertisement. The
// close button first dismisses a result popup, then closes the panel.
#include <array>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace af {
class AudioSource;
class ButtonWidget;
class Label;
class Object;
}

namespace Vex::Plugins::RewardSpin {

class RewardSpinUIHandler : public af::Component {
public:
    std::vector<af::ButtonWidget*> spinWheelBtn;  // elsewhere in the menu: open the wheel
    af::Label* moneyText = nullptr;
    af::ButtonWidget* spinBtn = nullptr;
    af::Object* panel = nullptr;
    af::Object* popupWin = nullptr;
    af::Object* popupLose = nullptr;
    af::Label* textTitle = nullptr;
    af::Label* textCount = nullptr;
    std::array<std::string, 2> formatTitle{"YOU WON {0} GOLD!", "YOU WON {0} GOLD!"};
    af::AudioSource* soundCoins = nullptr;

    static inline const af::PerRun<RewardSpinUIHandler> _instance{};
    static RewardSpinUIHandler* instance(af::Engine& engine);

    void Init();
    void InitSpin();
    void OnClickSpin();
    void OnCloseClick() { SetActive(false); }
    void ActivateSpin();
    void SpinCompleted();
    void SetReward(int idItem, int count);
    void AddMoney(int count);
    void SetActive(bool active);

protected:
    void OnDestroyed() override;

private:
    bool initialised = false;
};

} // namespace Vex::Plugins::RewardSpin
