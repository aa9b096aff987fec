#pragma once
// A button's target that reloads the scene being played.
#include "platform/engine/Component.h"

class RestartBtn : public af::Component {
public:
    void RestartScene();
};
