#pragma once
// The daily reward's panel: seven stars for the streak, the congratulation line and the amount.
// Closing it is the claim (OnCloseClick); OnClaimClick opens it again while a reward is due.
// The debug controls (clear, reset, a day or an hour later) act only in development builds,
// which are also the only builds that make them (BuildDailyRewardPanel).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace af {
class AudioSource;
class ImageView;
class Label;
class Object;
}

namespace Vex::Plugins::DailyReward {

class DailyRewardScript;

class DailyRewardUIHandler : public af::Component {
public:
    af::Object* panel = nullptr;
    af::Object* debugPanel = nullptr;
    af::AudioSource* audioSource = nullptr;
    std::vector<af::ImageView*> stars;  // each under its own holder object
    af::Label* SubTitle = nullptr;
    af::Label* DailyCount = nullptr;
    std::string subTitleValue = "CONGRATULATIONS, TODAY YOU HAVE WON {0}!";
    int countDay = 1;
    int countDayMax = 7;

    static inline const af::PerRun<DailyRewardUIHandler> _instance{};
    static DailyRewardUIHandler* instance(af::Engine& engine);

    void SetActive(bool active);
    void UpdateUI() { UpdateUI(countDay); }
    void UpdateUI(int day);
    void SetStars(int count);
    void SetReward(int day);

    void OnClaimClick();
    void OnCloseClick();
    void OnClearPrefs();
    void OnResetClick();
    void OnAddDayClick();
    void OnAddHourClick();

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    DailyRewardScript* Script() const;
};

} // namespace Vex::Plugins::DailyReward
