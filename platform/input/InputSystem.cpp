/*
 * Rolls the state first, then applies queued events in order, so actions see finished input.
 */
#include "InputSystem.h"

namespace af {

void InputSystem::Step() {
    state.BeginFrame();
    for (const InputEvent& e : pending) state.Apply(e);
    pending.clear();
    actions.Update(state);
}

} // namespace af
