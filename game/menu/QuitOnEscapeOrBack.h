#pragma once
// Ends the application when the back key (Escape; a gamepad's Start or Back) goes down. Sits on
// the menu's first screen, so it listens only while that screen is shown.
#include "platform/engine/Component.h"

class QuitOnEscapeOrBack : public af::Component {
protected:
    void OnFrame() override;
};
