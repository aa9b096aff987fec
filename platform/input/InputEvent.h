#pragma once
// One thing a device did, in the game's own terms. The window's back end (platform/input/sdl)
// turns every event of the window into these, once; from there on nothing sees the window's own
// events. They go to the UI's pointer router and the InputSystem; tests can make them directly.
#include <cstdint>

#include "InputCodes.h"

namespace af {

struct InputEvent {
    enum class Type : std::uint8_t {
        KeyDown, KeyUp,
        MouseMove,  // x, y: window pixels from the top-left; dx, dy: motion in pixels
        MouseDown, MouseUp,  // x, y: where the pointer was, window pixels
        MouseWheel,  // dy: notches, positive away from the player
        GamepadAdded, GamepadRemoved,
        GamepadAxisMoved,  // value in −1..1 (triggers 0..1)
        GamepadDown, GamepadUp,
        TouchDown, TouchMove, TouchUp,  // x, y: window pixels from the top-left
        ReleaseAll,  // focus lost: whatever was held is let go
    };

    Type type = Type::ReleaseAll;
    Key key = Key::Unknown;
    MouseButton mouseButton = MouseButton::Left;
    GamepadButton gamepadButton = GamepadButton::A;
    GamepadAxis gamepadAxis = GamepadAxis::LeftX;
    int gamepad = 0;            // the device's own id, stable while it stays connected
    std::int64_t touch = 0;     // finger id, stable while the finger stays down
    float x = 0, y = 0, dx = 0, dy = 0;
    float value = 0;

    static InputEvent KeyDown(Key k) { InputEvent e{Type::KeyDown}; e.key = k; return e; }
    static InputEvent KeyUp(Key k) { InputEvent e{Type::KeyUp}; e.key = k; return e; }
    static InputEvent MouseMove(float x, float y, float dx, float dy) {
        InputEvent e{Type::MouseMove};
        e.x = x; e.y = y; e.dx = dx; e.dy = dy;
        return e;
    }
    static InputEvent MouseDown(MouseButton b, float x = 0, float y = 0) {
        InputEvent e{Type::MouseDown};
        e.mouseButton = b; e.x = x; e.y = y;
        return e;
    }
    static InputEvent MouseUp(MouseButton b, float x = 0, float y = 0) {
        InputEvent e{Type::MouseUp};
        e.mouseButton = b; e.x = x; e.y = y;
        return e;
    }
    static InputEvent MouseWheel(float notches) { InputEvent e{Type::MouseWheel}; e.dy = notches; return e; }
    static InputEvent GamepadAdded(int pad) { InputEvent e{Type::GamepadAdded}; e.gamepad = pad; return e; }
    static InputEvent GamepadRemoved(int pad) { InputEvent e{Type::GamepadRemoved}; e.gamepad = pad; return e; }
    static InputEvent GamepadAxisMoved(int pad, GamepadAxis a, float v) {
        InputEvent e{Type::GamepadAxisMoved};
        e.gamepad = pad; e.gamepadAxis = a; e.value = v;
        return e;
    }
    static InputEvent GamepadDown(int pad, GamepadButton b) {
        InputEvent e{Type::GamepadDown}; e.gamepad = pad; e.gamepadButton = b; return e;
    }
    static InputEvent GamepadUp(int pad, GamepadButton b) {
        InputEvent e{Type::GamepadUp}; e.gamepad = pad; e.gamepadButton = b; return e;
    }
    static InputEvent TouchDown(std::int64_t id, float x, float y) { return TouchAt(Type::TouchDown, id, x, y); }
    static InputEvent TouchMove(std::int64_t id, float x, float y) { return TouchAt(Type::TouchMove, id, x, y); }
    static InputEvent TouchUp(std::int64_t id, float x, float y) { return TouchAt(Type::TouchUp, id, x, y); }
    static InputEvent ReleaseAll() { return InputEvent{Type::ReleaseAll}; }

private:
    static InputEvent TouchAt(Type t, std::int64_t id, float x, float y) {
        InputEvent e{t};
        e.touch = id; e.x = x; e.y = y;
        return e;
    }
};

} // namespace af
