#pragma once
// The menu's earn button: 30 gold for a rewarded advertisement watched to the end, through the
// ads gateway. It can be tapped while a rewarded advertisement is ready (always in a development
// build); a second tap while one is asked for is ignored. The pending request ends with the
// advertisement, whether it paid, was closed early, could not be shown or failed to display, so
// the button never stays dead.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/HandlerList.h"

namespace af {
class AdsService;
class ButtonWidget;
class ImageView;
class Label;
}

class EarnButton : public af::Component {
public:
    static constexpr float Reward = 30;

    af::ButtonWidget* earnButton = nullptr;
    af::ImageView* earnImage = nullptr;
    af::Label* earnText = nullptr;
    bool block = false;  // a reward request is pending

    void EarnButtonHandler();
    void GiveReward();

protected:
    void OnFirstFrame() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    af::AdsService* listened = nullptr;
    af::HandlerList<const std::string&, int>::Id displayFailedHandler = 0;
};
