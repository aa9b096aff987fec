#pragma once
// Runs one operation of a subclass at a chosen moment of the component's life, or periodically.
// The reward labels (network time, daily-reward countdown) are built on it.
#include "platform/engine/Component.h"

namespace Vex::Utils {

class RunOnState : public af::Component {
public:
    // Values are stored with scenes, so they stay fixed.
    enum class RunType {
        None = 0,
        AtCreation = 1,
        WhenEnabled = 2,
        BeforeFirstFrame = 3,
        EveryFrame = 4,
        EveryPhysicsStep = 5,
        Periodically = 100,
    };

    RunType Run = RunType::None;
    float RunFrequency = 1.0f;  // seconds between periodic runs, read anew for every wait

    virtual void RunMethod() = 0;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    af::Routine Periodic();
};

} // namespace Vex::Utils
