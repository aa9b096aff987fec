#pragma once
// The input step of the frame. Back ends (the SDL one, a replay, a test) queue device events
// here whenever they get them; at frame start the system rolls the state, applies the queue
// and updates the drive actions, so "pressed this frame" means the same to every reader. The
// headless build runs it with nothing queued (the autopilot drives instead).
//
// Events queued after frame start (for example by a window pumped later in the frame) count
// for the next frame; none is lost.
#include <vector>

#include "DriveActions.h"
#include "InputEvent.h"
#include "InputState.h"
#include "platform/engine/Engine.h"

namespace af {

class InputSystem : public EngineSystem {
public:
    void Queue(const InputEvent& event) { pending.push_back(event); }

    // Rolls the state, applies what was queued, updates the actions.
    void Step();
    void FrameStart(Engine&) override { Step(); }

    const InputState& State() const { return state; }
    DriveActions& Actions() { return actions; }
    const DriveActions& Actions() const { return actions; }

private:
    InputState state;
    DriveActions actions;
    std::vector<InputEvent> pending;
};

} // namespace af
