#pragma once
// A label that shows the local time, the network time, or both, refreshed at the moment its
// RunOnState settings choose (periodically, typically). When the network time cannot be had it
// shows why, so the local clock is what the player goes by.
#include "game/rewards/RunOnState.h"

namespace af {
class Label;
}

namespace Vex::Utils {

class UTimeText : public RunOnState {
public:
    enum class TypeTime { local = 0, internet = 1, all = 2 };

    TypeTime currentType = TypeTime::local;
    af::Label* TimeText = nullptr;  // unset: the label on the same object

    void RunMethod() override;
};

} // namespace Vex::Utils
