/*
 * Each life-cycle hook compares Run with its own moment and calls RunMethod() on a match; the
 * periodic case starts a routine at the first frame instead.
 */
#include "RunOnState.h"

namespace Vex::Utils {

void RunOnState::OnCreate() {
    if (Run == RunType::AtCreation) RunMethod();
}

void RunOnState::OnEnable() {
    if (Run == RunType::WhenEnabled) RunMethod();
}

void RunOnState::OnFirstFrame() {
    if (Run == RunType::BeforeFirstFrame) RunMethod();
    if (Run == RunType::Periodically) StartRoutine(Periodic());
}

void RunOnState::OnFrame() {
    if (Run == RunType::EveryFrame) RunMethod();
}

void RunOnState::OnPhysicsStep() {
    if (Run == RunType::EveryPhysicsStep) RunMethod();
}

af::Routine RunOnState::Periodic() {
    // Ends with the object's deactivation, like every routine.
    for (;;) {
        // Runs before the wait, so the first run comes without a delay.
        RunMethod();
        co_await af::Wait(RunFrequency);
    }
}

} // namespace Vex::Utils
