#pragma once
// One of the battle's popups (pause, win, loss). The hub opens it with the buttons the mode
// allows; the popup's object is what shows and hides.
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
}

class PopupPanel : public af::Component {
public:
    af::ButtonWidget* buttonResume = nullptr;
    af::ButtonWidget* buttonMenu = nullptr;
    af::ButtonWidget* buttonRestart = nullptr;
    af::ButtonWidget* buttonNext = nullptr;
    af::ButtonWidget* buttonFreeGames = nullptr;
    af::ButtonWidget* buttonRateUs = nullptr;

    void Open(bool isNext, bool isRestart);
    void Close();
    void SkipLevel() {}
};
