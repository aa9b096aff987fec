#pragma once
// The player's devices at work in a battle (a window's, or a test's queued events). An engine
// system that runs at frame start, after the input system has applied the frame's device events
// and before the frame's physics steps: it writes the drive actions (keys, mouse, gamepad, the on-screen sticks) into the scene's
// driving controls, which the player's tank reads in each of those steps, and turns the action
// buttons into taps on the HUD's own buttons (ammunition, repair, pause), so a key does exactly
// what the button does. Escape / Start / Back is "back": it closes what is open first; a press
// it acted on is taken, so the scene does not act on it again. In the tutorial the same keys
// reach the tutorial's repair button and its pause and win screens.
#include <functional>

#include "platform/engine/Engine.h"

namespace af {
class InputSystem;
}

namespace app {

class PlayerControls : public af::EngineSystem {
public:
    explicit PlayerControls(af::InputSystem& input) : input(input) {}

    // True while the player's tank drives itself: the devices leave the driving alone (the
    // buttons still work).
    bool autopilot = false;
    // True where the window's mouse look aims: the mouse's motion and wheel then move the
    // camera's aim, never the turret's or the gun's axes.
    bool mouseLook = false;
    // Asked first on "back"; returns true when it took it (an advertisement card closed).
    std::function<bool()> onBack;

    void FrameStart(af::Engine& engine) override;

private:
    // True when something took the press; in the menu nothing here does, and its screens do.
    bool Back(af::Engine& engine);

    af::InputSystem& input;
};

} // namespace app
