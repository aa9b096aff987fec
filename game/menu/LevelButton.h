#pragma once
// One entry of the mission list. The list's buttons are siblings in mission order, so a
// button's place among them is its mission's index. Each time the list is shown the button
// reads its mission: picture (on its third child), name, and whether it is unlocked; a locked one
// is half transparent and deaf to taps. A tap chooses the mission and opens the preparation
// screen.
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class Label;
}

class LevelButton : public af::Component {
public:
    af::ButtonWidget* button = nullptr;
    af::Label* label = nullptr;
    int id = 0;  // index of the mission; computed from the sibling position

protected:
    void OnEnable() override;
};
