/*
 * Builds a per-frame picture of the devices from a stream of events. BeginFrame must run first to
 * clear what belongs to one frame, then Apply takes the events in the order they happened, and the
 * readers come after that. Held buttons, mouse position, pad axes and fingers still down carry
 * over between frames. Bad codes and non-finite numbers are stopped in Apply, and pads are kept
 * apart and merged only on reading.
 */
#include "InputState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Math.h"

namespace af {
namespace {

// Motion and wheel are running sums, so a single NaN would spoil the total for the rest of the
// frame.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

void InputState::BeginFrame() {
    keys.Roll();
    mouse.Roll();
    mouseDelta = {};
    wheel = 0;
    for (Pad& pad : pads) pad.buttons.Roll();
    // Lifted fingers stay for one frame so readers can see the lift. They must go before the loop
    // below, which would turn Ended into Stationary and keep them for good.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.delta = {};
    }
}

void InputState::Apply(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::KeyDown:
    case T::KeyUp:
        // Unknown is a valid index, but keys without a name would all share its slot.
        if (e.key == Key::Unknown || Index(e.key) >= KeyCount) return;
        if (e.type == T::KeyDown)
            keys.Down(Index(e.key));
        else
            keys.Up(Index(e.key));
        return;
    case T::MouseMove:
        mousePosition = {Finite(e.x), Finite(e.y)};
        // Position is replaced but motion adds up: moves of 3 and 4 pixels in one frame read as 7.
        mouseDelta.x += Finite(e.dx);
        mouseDelta.y += Finite(e.dy);
        return;
    case T::MouseDown:
    case T::MouseUp:
        if (Index(e.mouseButton) >= MouseButtonCount) return;
        if (e.type == T::MouseDown)
            mouse.Down(Index(e.mouseButton));
        else
            mouse.Up(Index(e.mouseButton));
        return;
    case T::MouseWheel:
        wheel += Finite(e.dy);
        return;
    case T::GamepadAdded:
        // Announcing a pad that is already known changes nothing.
        FindPad(e.gamepad, true);
        return;
    case T::GamepadRemoved:
        // The pad's button state goes with it, so its held buttons stop reading as held without
        // showing as released.
        std::erase_if(pads, [&](const Pad& p) { return p.id == e.gamepad; });
        return;
    case T::GamepadAxisMoved:
        if (Index(e.gamepadAxis) >= GamepadAxisCount) return;
        if (Pad* pad = FindPad(e.gamepad, true)) pad->axes[Index(e.gamepadAxis)] = Clamp(Finite(e.value), -1.0f, 1.0f);
        return;
    case T::GamepadDown:
    case T::GamepadUp:
        if (Index(e.gamepadButton) >= GamepadButtonCount) return;
        if (Pad* pad = FindPad(e.gamepad, true)) {
            if (e.type == T::GamepadDown)
                pad->buttons.Down(Index(e.gamepadButton));
            else
                pad->buttons.Up(Index(e.gamepadButton));
        }
        return;
    case T::TouchDown:
    case T::TouchMove:
    case T::TouchUp:
        ApplyTouch(e);
        return;
    case T::ReleaseAll:
        keys.ReleaseAll();
        mouse.ReleaseAll();
        for (Pad& pad : pads) pad.buttons.ReleaseAll();
        // The entries stay until the next BeginFrame, and later moves of these fingers are ignored
        // because ApplyTouch skips ended ones.
        for (Touch& t : touches) t.phase = TouchPhase::Ended;
        return;
    }
}

// A pad that sends before it was announced (its announcement was lost, or it was plugged in
// before we listened) is taken as connected.
InputState::Pad* InputState::FindPad(int id, bool connect) {
    // The pointer returned leads into the vector, so it must not be kept past the next added or
    // removed pad.
    for (Pad& pad : pads)
        if (pad.id == id) return &pad;
    if (!connect) return nullptr;
    if (pads.size() >= MaxGamepads) {
        // The flag is never reset, so the warning is logged once however many events the extra pad
        // sends.
        if (!warnedPads)
            Log::Warning("input: more than " + std::to_string(MaxGamepads) + " gamepads; the extra ones are ignored");
        warnedPads = true;
        return nullptr;
    }
    pads.push_back(Pad{id});
    return &pads.back();
}

void InputState::ApplyTouch(const InputEvent& e) {
    const ScreenPosition at{Finite(e.x), Finite(e.y)};
    // A finger id can come back in the frame it was lifted; the lifted entry stays for that frame.
    auto it = std::find_if(touches.begin(), touches.end(),
                           [&](const Touch& t) { return t.id == e.touch && t.phase != TouchPhase::Ended; });
    // A TouchDown for a finger already down falls through and is handled as a move.
    if (e.type == InputEvent::Type::TouchDown && it == touches.end()) {
        // Fingers lifted this frame still count towards the limit until BeginFrame drops them.
        if (touches.size() >= MaxTouches) {
            if (!warnedTouches)
                Log::Warning("input: more than " + std::to_string(MaxTouches) + " fingers down; the extra ones are ignored");
            warnedTouches = true;
            return;
        }
        touches.push_back(Touch{e.touch, at, {}, TouchPhase::Began});
        return;
    }
    if (it == touches.end()) return;  // a lift or move of a finger we never saw
    // Steps within a frame add up: from x 10 to 13 and then 20 gives 3 + 7 = 10.
    it->delta.x += at.x - it->position.x;
    it->delta.y += at.y - it->position.y;
    it->position = at;
    // Began outlasts moves in the same frame, so readers don't miss the start. A lift overrides
    // it, so a finger that lands and lifts within one frame shows only as Ended.
    if (e.type == InputEvent::Type::TouchUp)
        it->phase = TouchPhase::Ended;
    else if (it->phase != TouchPhase::Began)
        it->phase = TouchPhase::Moved;
}

bool InputState::IsHeld(GamepadButton b) const {
    return std::any_of(pads.begin(), pads.end(), [&](const Pad& p) { return Bit(p.buttons.held, b); });
}

// Presses are tracked per pad, so a button going down on a second pad counts even while the first
// holds it.
bool InputState::WasPressed(GamepadButton b) const {
    return std::any_of(pads.begin(), pads.end(), [&](const Pad& p) { return Bit(p.buttons.pressed, b); });
}

bool InputState::WasReleased(GamepadButton b) const {
    return std::any_of(pads.begin(), pads.end(), [&](const Pad& p) { return Bit(p.buttons.released, b); });
}

float InputState::Axis(GamepadAxis a) const {
    if (Index(a) >= GamepadAxisCount) return 0;
    float best = 0;
    // The sign is kept: -0.8 on one pad beats 0.5 on another. On equal magnitudes the pad
    // connected earlier wins.
    for (const Pad& p : pads)
        if (std::fabs(p.axes[Index(a)]) > std::fabs(best)) best = p.axes[Index(a)];
    return best;
}

const Touch* InputState::FindTouch(std::int64_t id) const {
    // Searched from the newest, because a reused id can have a lifted entry and a live one in the
    // same frame, and the live one was added later. The pointer is good only until the next
    // BeginFrame or Apply.
    for (auto it = touches.rbegin(); it != touches.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

} // namespace af
