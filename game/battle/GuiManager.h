#pragma once
// The battle's popups and the buttons on them. Before its first frame it binds each button to
// the hub's operation; which buttons a popup shows is the hub's decision (PopupPanel::Open).
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class Label;
}

class PopupPanel;

class GuiManager : public af::Component {
public:
    PopupPanel* pausePopup = nullptr;
    PopupPanel* winPopup = nullptr;
    PopupPanel* losePopup = nullptr;
    af::Label* reward = nullptr;  // the win popup's reward figure
    af::ButtonWidget* menuButton = nullptr;
    af::ButtonWidget* nextButton = nullptr;
    af::ButtonWidget* rateUButton = nullptr;
    af::ButtonWidget* doubleRewardButton = nullptr;  // WinScreen binds it
    bool rewardClicked = false;
    af::ButtonWidget* menuButtonLose = nullptr;
    af::ButtonWidget* rateUsButtonLose = nullptr;
    af::ButtonWidget* tryAgainButton = nullptr;
    af::ButtonWidget* menuButtonPause = nullptr;
    af::ButtonWidget* rateUsButtonPause = nullptr;
    af::ButtonWidget* resumeButtonPause = nullptr;
    af::ButtonWidget* pauseButton = nullptr;
    // A line on the win and the loss popup, shown while the progress could not be saved.
    af::Label* notSavedWin = nullptr;
    af::Label* notSavedLose = nullptr;

protected:
    void OnFirstFrame() override;
};
