/*
 * Translates SDL events into the game's own input events and passes them on through Queue. Handle
 * picks the translation by event type; the small lookup functions above it turn SDL codes into
 * game enums and report codes the game has no name for, which are then dropped. Gamepads need two
 * steps before they deliver anything: EnableGamepads starts the SDL subsystem, and the
 * device-added event then leads to OpenGamepad. Opened pads stay in a list until they are
 * unplugged or the object is destroyed. Touch positions depend on the window size last given to
 * SetWindowSize.
 */
#include "SdlInput.h"

#include <algorithm>
#include <string>

#include "platform/engine/Log.h"

namespace af {
namespace {

// The Left returned for an unlisted button is only a filler, because the function must return
// something. Callers have to test known before they use the result, or an extra mouse button would
// act as a left click.
MouseButton MouseButtonFrom(Uint8 button, bool& known) {
    known = true;
    switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    default: known = false; return MouseButton::Left;
    }
}

// On false, out is left unwritten. Handle passes in an uninitialised variable, so the result must
// be tested before out is read.
bool GamepadButtonFrom(Uint8 button, GamepadButton& out) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_GUIDE: out = GamepadButton::Guide; return true;
    case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = GamepadButton::LeftStick; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = GamepadButton::RightStick; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DpadRight; return true;
    default: return false;
    }
}

// Follows the same contract as GamepadButtonFrom: out has a value only when the result is true.
bool GamepadAxisFrom(Uint8 axis, GamepadAxis& out) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = GamepadAxis::LeftTrigger; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = GamepadAxis::RightTrigger; return true;
    default: return false;
    }
}

// Axis readings run −32768..32767; both ends map to ±1.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

} // namespace

// Letters, digits 1 to 9 and function keys are mapped by their offset from the first of the run,
// so Key must keep A..Z, Num1..Num9 and F1..F12 consecutive and in this order. For example,
// SDL_SCANCODE_C lies 2 after SDL_SCANCODE_A and becomes Key::A + 2. Reordering the enum would
// silently remap keys.
Key KeyFromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9 then 0.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    // Both Enter keys give one Key, so a reader of the result can't tell the keypad's from the
    // main one.
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    default: return Key::Unknown;
    }
}

SdlInput::SdlInput(InputSystem& s) : system(s) {}

// Pads are closed while the controller subsystem is still running. The subsystem is quit only if
// EnableGamepads started it, because SDL counts starts and quits and an extra quit could end
// another user's share.
SdlInput::~SdlInput() {
    for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
    if (gamepadsEnabled) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlInput::EnableGamepads() {
    // A second call must not start the subsystem again: the destructor quits it once, so only one
    // start may be counted.
    if (gamepadsEnabled) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(std::string("input: no gamepad support (") + SDL_GetError() + "); keyboard, mouse and touch only");
        return false;
    }
    gamepadsEnabled = true;
    return true;
}

void SdlInput::SetWindowSize(int width, int height) {
    // A size of zero or less counts as 1, so the scale for touch positions is always positive.
    windowWidth = static_cast<float>(std::max(width, 1));
    windowHeight = static_cast<float>(std::max(height, 1));
}

void SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // While a key is held, SDL sends further key-down events marked as repeats. Dropping them
        // leaves one press and one release for each hold.
        if (e.key.repeat) return;
        const Key key = KeyFromScancode(e.key.keysym.scancode);
        if (key == Key::Unknown) return;
        Queue(e.type == SDL_KEYDOWN ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
        return;
    }
    // SDL copies every finger as a mouse too; the fingers are already counted as touches, and a
    // tap on an on-screen button must not also fire the gun as a left click.
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        // Carries the position as well as the movement since the last event. The relative part is
        // taken from SDL rather than worked out from positions, so it still reports movement in
        // SDL's relative mouse mode, where the cursor stays put.
        Queue(InputEvent::MouseMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                                    static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        bool known = false;
        const MouseButton b = MouseButtonFrom(e.button.button, known);
        if (!known) return;
        const auto x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
        Queue(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown(b, x, y) : InputEvent::MouseUp(b, x, y));
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
#if SDL_VERSION_ATLEAST(2, 0, 18)
        // The precise value, available from SDL 2.0.18, keeps fractions of a notch from
        // smooth-scrolling devices; the older field below holds whole notches only.
        float notches = e.wheel.preciseY;
#else
        float notches = static_cast<float>(e.wheel.y);
#endif
        // With flipped ("natural") scrolling SDL reports the opposite sign. Negating it makes a
        // positive value mean the same direction on either setting.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        Queue(InputEvent::MouseWheel(notches));
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
        OpenGamepad(e.cdevice.which);  // a device index here, an instance id everywhere else
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Here which is an instance id, the same kind of id that OpenGamepad put in its
        // GamepadAdded event, so readers can match the two. The removal is queued even if no open
        // pad has that id.
        CloseGamepad(e.cdevice.which);
        Queue(InputEvent::GamepadRemoved(e.cdevice.which));
        return;
    case SDL_CONTROLLERAXISMOTION: {
        // Left uninitialised on purpose of use: it is read only after GamepadAxisFrom has returned
        // true.
        GamepadAxis axis;
        if (GamepadAxisFrom(e.caxis.axis, axis))
            Queue(InputEvent::GamepadAxisMoved(e.caxis.which, axis, AxisValue(e.caxis.value)));
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        GamepadButton b;
        if (!GamepadButtonFrom(e.cbutton.button, b)) return;
        Queue(e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::GamepadDown(e.cbutton.which, b)
                                                 : InputEvent::GamepadUp(e.cbutton.which, b));
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window. In a window 1280 wide, 0.25
        // becomes 320. Until SetWindowSize is called the size is 1 by 1 and the fractions pass
        // through unchanged.
        const float x = e.tfinger.x * windowWidth, y = e.tfinger.y * windowHeight;
        const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
            Queue(InputEvent::TouchDown(id, x, y));
        else if (e.type == SDL_FINGERMOTION)
            Queue(InputEvent::TouchMove(id, x, y));
        else
            Queue(InputEvent::TouchUp(id, x, y));
        return;
    }
    case SDL_WINDOWEVENT:
        // Keys let go while another window has focus never send their release to us.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Queue(InputEvent::ReleaseAll());
        // SDL sends this event for a size change made by the program as well as by the user,
        // whereas SDL_WINDOWEVENT_RESIZED covers only outside changes. Using it keeps the touch
        // scale right in both cases.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SetWindowSize(e.window.data1, e.window.data2);
        return;
    default:
        return;
    }
}

// Takes a device index, which is valid only for the moment of the added event, since indices shift
// as devices come and go. The event queued at the end therefore carries the instance id, which
// stays with the pad while it is connected.
void SdlInput::OpenGamepad(int deviceIndex) {
    if (!gamepadsEnabled) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        Log::Warning("input: gamepad " + std::to_string(deviceIndex) + " could not be opened (" + SDL_GetError() +
                     "); it is ignored");
        return;
    }
    // The handle must be kept, because SDL delivers a controller's events only while it is open
    // and the destructor has to close it.
    pads.push_back(pad);
    Queue(InputEvent::GamepadAdded(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))));
}

// Looks the pad up by instance id. An id that isn't in the list, such as that of a pad that failed
// to open, is ignored.
void SdlInput::CloseGamepad(SDL_JoystickID id) {
    auto it = std::find_if(pads.begin(), pads.end(), [&](SDL_GameController* pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id;
    });
    if (it == pads.end()) return;
    // The handle is closed before its entry is erased, since the entry is the only stored copy of
    // the pointer.
    SDL_GameControllerClose(*it);
    pads.erase(it);
}

} // namespace af
