/*
 * Ties a component to its object and engine: it pairs OnEnable with OnDisable as the component is
 * switched, and passes routine requests on with the component as their owner.
 */
#include "Component.h"

#include "Engine.h"
#include "Object.h"

namespace af {

Engine& Component::GetEngine() const { return owner->GetEngine(); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (!owner || !owner->IsActive() || destroyRequested) return;
    // The flag changes before the hook runs, so a hook that calls SetEnabled again still gets
    // properly paired calls.
    if (value && !enableNotified) {
        enableNotified = true;
        OnEnable();
    } else if (!value && enableNotified) {
        enableNotified = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const { return enabled && owner && owner->IsActive(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return GetEngine().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { GetEngine().StopRoutine(handle); }

void Component::StopAllRoutines() { GetEngine().StopRoutinesOf(*this); }

namespace {
// `fn` is taken by value because the coroutine outlives the call that made it.
Routine DelayedCall(double seconds, std::function<void()> fn) {
    co_await Wait(seconds);
    fn();
}
} // namespace

RoutineHandle Component::CallAfter(float seconds, std::function<void()> fn) {
    return StartRoutine(DelayedCall(seconds, std::move(fn)));
}

} // namespace af
