#pragma once
// What the devices are doing this frame: keys, mouse, gamepads and touches, each with "held",
// "pressed this frame" and "released this frame". The InputSystem rolls it once per frame and
// applies the frame's events; game code only reads it (or reads DriveActions, made from it).
//
// A press and a release inside one frame (a quick tap) shows as pressed and released with
// nothing held, so a tap is never lost. Repeats of a held key are not new presses.
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "InputCodes.h"
#include "InputEvent.h"

namespace af {

struct ScreenPosition {
    float x = 0, y = 0;  // window pixels from the top-left corner, y down
    bool operator==(const ScreenPosition&) const = default;
};

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended };

struct Touch {
    std::int64_t id = 0;
    ScreenPosition position;
    ScreenPosition delta;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class InputState {
public:
    static constexpr std::size_t MaxGamepads = 8;
    static constexpr std::size_t MaxTouches = 10;

    // Forgets this frame's presses, releases, motion and wheel, and drops ended touches.
    void BeginFrame();
    void Apply(const InputEvent& event);

    bool IsHeld(Key key) const { return Bit(keys.held, key); }
    bool WasPressed(Key key) const { return Bit(keys.pressed, key); }
    bool WasReleased(Key key) const { return Bit(keys.released, key); }

    bool IsHeld(MouseButton b) const { return Bit(mouse.held, b); }
    bool WasPressed(MouseButton b) const { return Bit(mouse.pressed, b); }
    bool WasReleased(MouseButton b) const { return Bit(mouse.released, b); }
    ScreenPosition MousePosition() const { return mousePosition; }
    ScreenPosition MouseDelta() const { return mouseDelta; }  // pixels moved this frame
    float Wheel() const { return wheel; }                    // notches this frame

    // Gamepads merge: a button counts if it is so on any pad, an axis is the value of largest
    // magnitude over the pads.
    std::size_t GamepadCount() const { return pads.size(); }
    bool IsHeld(GamepadButton b) const;
    bool WasPressed(GamepadButton b) const;
    bool WasReleased(GamepadButton b) const;
    float Axis(GamepadAxis a) const;

    // Fingers down this frame, and those lifted this frame (phase Ended), in order of touch.
    const std::vector<Touch>& Touches() const { return touches; }
    const Touch* FindTouch(std::int64_t id) const;

private:
    template <std::size_t N>
    struct Buttons {
        std::bitset<N> held, pressed, released;
        void Roll() { pressed.reset(); released.reset(); }
        void Down(std::size_t i) {
            if (held[i]) return;  // a repeat
            held[i] = true;
            pressed[i] = true;
        }
        void Up(std::size_t i) {
            if (!held[i]) return;
            held[i] = false;
            released[i] = true;
        }
        void ReleaseAll() {
            released |= held;
            held.reset();
        }
    };
    struct Pad {
        int id = 0;
        Buttons<GamepadButtonCount> buttons;
        std::array<float, GamepadAxisCount> axes{};
    };

    template <typename E>
    static std::size_t Index(E e) { return static_cast<std::size_t>(e); }
    // Codes past the end (a cast from a bad number) read as not held rather than out of bounds.
    template <std::size_t N, typename E>
    static bool Bit(const std::bitset<N>& bits, E e) { return Index(e) < N && bits[Index(e)]; }
    Pad* FindPad(int id, bool connect);
    void ApplyTouch(const InputEvent& event);

    Buttons<KeyCount> keys;
    Buttons<MouseButtonCount> mouse;
    ScreenPosition mousePosition;
    ScreenPosition mouseDelta;
    float wheel = 0;
    std::vector<Pad> pads;
    std::vector<Touch> touches;
    bool warnedPads = false;
    bool warnedTouches = false;
};

} // namespace af
