#pragma once
// The game's own names for keys, mouse buttons and gamepad controls. Keys name physical
// positions (W is "the key where W is on a US keyboard"), so the driving keys stay put on
// other layouts. Back ends translate their codes into these.
#include <cstddef>
#include <cstdint>

namespace af {

enum class Key : std::uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Tab, Backspace,
    Up, Down, Left, Right,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

enum class MouseButton : std::uint8_t { Left, Middle, Right, Back, Forward, Count };

// Laid out like the common console pad: A is the bottom face button, B the right one, X the
// left one, Y the top one.
enum class GamepadButton : std::uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};

// Sticks run −1..1 with +Y pointing down (towards the player), as pads report them;
// triggers run 0..1.
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

constexpr std::size_t KeyCount = static_cast<std::size_t>(Key::Count);
constexpr std::size_t MouseButtonCount = static_cast<std::size_t>(MouseButton::Count);
constexpr std::size_t GamepadButtonCount = static_cast<std::size_t>(GamepadButton::Count);
constexpr std::size_t GamepadAxisCount = static_cast<std::size_t>(GamepadAxis::Count);

} // namespace af
