// SDL events are built by hand and handed straight to the translator: no display, no SDL_Init.
#include <gtest/gtest.h>

#include "platform/input/sdl/SdlInput.h"

using namespace af;

namespace {

// Turns hand-filled SDL_Event values into game input and checks what the tank would do with them.
// The builders zero the event and fill just the fields a case needs; Rig passes them in order to
// SdlInput, which feeds the InputSystem it was built on, and then steps that system once. State
// and Actions are therefore read after Frame returns, and each Frame call stands for one game
// frame. Held keys, pads and fingers carry over between Frame calls on the same Rig, so cases that
// must not affect each other use a new one.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    // The state follows from the type so the two cannot disagree: SDL_KEYDOWN gives SDL_PRESSED,
    // anything else SDL_RELEASED.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The default which of 0 stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks a click that SDL
// made up from a touch.
SDL_Event MouseButtonEvent(Uint32 type, Uint8 button, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    return e;
}

// SDL axis values fill a signed 16-bit range, so a stick's two ends are -32768 and 32767, not
// mirror images of each other.
SDL_Event AxisEvent(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

SDL_Event PadButtonEvent(Uint32 type, SDL_JoystickID pad, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels, so the
// expected positions depend on the window size known at that moment.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The meaning of a and b depends on the event: width and height for SDL_WINDOWEVENT_SIZE_CHANGED,
// unused for a focus change, hence the zero defaults.
SDL_Event WindowEvent(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// The member order matters: sdl is constructed from system, and members are initialised in the
// order they are declared.
struct Rig {
    InputSystem system;
    SdlInput sdl{system};
    // Every event is handled before the single Step, so events in one list share a frame. To see a
    // press and its later release as separate states, use two calls.
    void Frame(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) sdl.Handle(e);
        system.Step();
    }
    const InputState& State() const { return system.State(); }
    const DriveActions& Actions() const { return system.Actions(); }
};

} // namespace

TEST(SdlKeys, ScancodesBecomeTheGamesKeys) {
    // The rows take the ends of each run of scancodes. SDL orders the digit row 1 to 9 and then 0,
    // and F13 does not directly follow F12, so plain offset arithmetic would go wrong at just
    // these places. Both Enter keys share one Key, and a scancode without a counterpart gives
    // Key::Unknown.
    const std::pair<SDL_Scancode, Key> cases[] = {
        {SDL_SCANCODE_A, Key::A},         {SDL_SCANCODE_W, Key::W},         {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_1, Key::Num1},      {SDL_SCANCODE_2, Key::Num2},      {SDL_SCANCODE_9, Key::Num9},
        {SDL_SCANCODE_0, Key::Num0},      {SDL_SCANCODE_SPACE, Key::Space}, {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_UP, Key::Up},       {SDL_SCANCODE_DOWN, Key::Down},   {SDL_SCANCODE_LEFT, Key::Left},
        {SDL_SCANCODE_RIGHT, Key::Right}, {SDL_SCANCODE_F1, Key::F1},       {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_KP_ENTER, Key::Enter},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_RALT, Key::RightAlt},
        {SDL_SCANCODE_F13, Key::Unknown}, {SDL_SCANCODE_KP_5, Key::Unknown},
    };
    for (auto [code, key] : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(code));
        EXPECT_EQ(KeyFromScancode(code), key);
    }
}

TEST(SdlKeys, KeyEventsDriveTheTankAndRepeatsAreNotPresses) {
    Rig rig;
    rig.Frame({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE)});
    EXPECT_FLOAT_EQ(rig.Actions().Gas(), 1);
    EXPECT_TRUE(rig.Actions().WasPressed(DriveButton::Fire));

    // The last argument marks an auto-repeat, which the system sends while a key stays down. It
    // must not count as a new press, yet Space is still held from the frame before.
    rig.Frame({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 1)});
    EXPECT_FALSE(rig.Actions().WasPressed(DriveButton::Fire));
    EXPECT_TRUE(rig.Actions().IsHeld(DriveButton::Fire));

    rig.Frame({KeyEvent(SDL_KEYUP, SDL_SCANCODE_W), KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE)});
    EXPECT_EQ(rig.Actions().Gas(), 0);
    EXPECT_FALSE(rig.Actions().IsHeld(DriveButton::Fire));
}

TEST(SdlMouse, MotionButtonsAndWheel) {
    Rig rig;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 640;
    move.motion.y = 360;
    move.motion.xrel = 25;
    move.motion.yrel = -3;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // SDL fills both y and preciseY for a real wheel, so both are set here and the result does not
    // depend on which of them is read.
    wheel.wheel.preciseY = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    rig.Frame({move, wheel, MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
               MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)});
    EXPECT_EQ(rig.State().MousePosition(), (ScreenPosition{640, 360}));
    // The delta must come from xrel and yrel. Taking the difference from a starting position of 0,
    // 0 would give 640, 360 instead of 25, -3.
    EXPECT_EQ(rig.State().MouseDelta(), (ScreenPosition{25, -3}));
    EXPECT_FLOAT_EQ(rig.Actions().TurretTurn(), 1);
    EXPECT_FLOAT_EQ(rig.Actions().GunElevation(), 1);
    EXPECT_TRUE(rig.Actions().WasPressed(DriveButton::Fire));
    EXPECT_TRUE(rig.State().IsHeld(MouseButton::Back));

    // The wheel values stay at 1 and only the direction changes, so the sign has to come from the
    // direction field: 1 when normal, -1 when flipped.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    rig.Frame({wheel, MouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
    EXPECT_FLOAT_EQ(rig.Actions().GunElevation(), -1) << "a flipped wheel reports the other way";
    EXPECT_FALSE(rig.Actions().IsHeld(DriveButton::Fire));
}

// SDL by default also reports a touch as mouse events with which set to SDL_TOUCH_MOUSEID. If
// those were taken as well, one tap would be a touch, a left click that fires and a turn of the
// turret.
TEST(SdlMouse, TheMouseCopyOfAFingerIsIgnored) {
    Rig rig;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.which = SDL_TOUCH_MOUSEID;
    move.motion.xrel = 200;
    rig.Frame({FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f), move,
               MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
    EXPECT_EQ(rig.State().Touches().size(), 1u);
    EXPECT_FALSE(rig.Actions().IsHeld(DriveButton::Fire)) << "a tap on the screen is not a shot";
    EXPECT_EQ(rig.Actions().TurretTurn(), 0);
}

TEST(SdlGamepad, AxesAndButtonsOfAPad) {
    struct Case {
        const char* what;
        SDL_Event event;
        DriveAxis axis;
        float expected;
    };
    // SDL's vertical axes grow downwards, so fully up is -32768 and has to come out as +1 gas or
    // elevation. Both uneven ends must reach exactly 1 in size, and 3000, about 0.09 of the range,
    // must count as no input at all. Pad 3 is never announced by an added event; its input is
    // accepted all the same.
    const Case cases[] = {
        {"left stick fully up", AxisEvent(3, SDL_CONTROLLER_AXIS_LEFTY, -32768), DriveAxis::Gas, 1},
        {"left stick fully down", AxisEvent(3, SDL_CONTROLLER_AXIS_LEFTY, 32767), DriveAxis::Gas, -1},
        {"left stick right", AxisEvent(3, SDL_CONTROLLER_AXIS_LEFTX, 32767), DriveAxis::Steering, 1},
        {"right trigger", AxisEvent(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), DriveAxis::Gas, 1},
        {"left trigger", AxisEvent(3, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), DriveAxis::Gas, -1},
        {"right stick left", AxisEvent(3, SDL_CONTROLLER_AXIS_RIGHTX, -32768), DriveAxis::TurretTurn, -1},
        {"right stick up", AxisEvent(3, SDL_CONTROLLER_AXIS_RIGHTY, -32768), DriveAxis::GunElevation, 1},
        {"stick resting a little off centre", AxisEvent(3, SDL_CONTROLLER_AXIS_LEFTX, 3000), DriveAxis::Steering, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Rig for each row keeps an axis from lingering: several rows drive Gas, and a
        // trigger left pulled would mix with the next one.
        Rig rig;
        rig.Frame({c.event});
        EXPECT_FLOAT_EQ(rig.Actions().Axis(c.axis), c.expected);
    }

    Rig rig;
    rig.Frame({PadButtonEvent(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
               PadButtonEvent(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_B)});
    EXPECT_TRUE(rig.Actions().WasPressed(DriveButton::Fire));
    EXPECT_TRUE(rig.Actions().WasPressed(DriveButton::Repair));
    // Only B is released, so the shoulder button has to stay held; the removal below then has
    // something to let go of.
    rig.Frame({PadButtonEvent(SDL_CONTROLLERBUTTONUP, 3, SDL_CONTROLLER_BUTTON_B)});
    EXPECT_FALSE(rig.Actions().IsHeld(DriveButton::Repair));
    EXPECT_TRUE(rig.Actions().IsHeld(DriveButton::Fire));

    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // In a removed event, which is the pad's instance id, the same 3 the button events carried.
    removed.cdevice.which = 3;
    rig.Frame({removed});
    EXPECT_FALSE(rig.Actions().IsHeld(DriveButton::Fire)) << "an unplugged pad holds nothing";
    EXPECT_EQ(rig.State().GamepadCount(), 0u);
}

TEST(SdlTouch, FingersArriveInWindowCoordinates) {
    Rig rig;
    // The size has to be known before the first finger arrives, because its fractions are scaled
    // by it: 0.25 * 1280 = 320 and 0.5 * 720 = 360.
    rig.sdl.SetWindowSize(1280, 720);
    rig.Frame({FingerEvent(SDL_FINGERDOWN, 11, 0.25f, 0.5f)});
    ASSERT_NE(rig.State().FindTouch(11), nullptr);
    EXPECT_EQ(rig.State().FindTouch(11)->position, (ScreenPosition{320, 360}));

    // The resize stands before the motion in the list and must apply within the same frame: 0.5 *
    // 800 = 400 and 0.5 * 600 = 300, where the old size would give 640, 360.
    rig.Frame({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), FingerEvent(SDL_FINGERMOTION, 11, 0.5f, 0.5f)});
    EXPECT_EQ(rig.State().FindTouch(11)->position, (ScreenPosition{400, 300})) << "resizes are followed";
    EXPECT_EQ(rig.State().FindTouch(11)->phase, TouchPhase::Moved);

    rig.Frame({FingerEvent(SDL_FINGERUP, 11, 0.5f, 0.5f)});
    // A lifted finger can still be found in the frame it ended, so game code gets to see the Ended
    // phase.
    EXPECT_EQ(rig.State().FindTouch(11)->phase, TouchPhase::Ended);
}

TEST(SdlWindow, LosingFocusLetsGoOfHeldKeys) {
    Rig rig;
    rig.Frame({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W)});
    ASSERT_FLOAT_EQ(rig.Actions().Gas(), 1);
    // No key-up event is sent here. The focus loss alone has to release W, or the tank would keep
    // driving.
    rig.Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ(rig.Actions().Gas(), 0) << "the key-up went to another window";
}

TEST(SdlGamepad, APadAnnouncedWithoutGamepadSupportIsIgnoredQuietly) {
    Rig rig;
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    // In an added event, which is a device index, not an instance id. SDL was not initialised, so
    // there is no device 0 to open and no pad may be counted.
    added.cdevice.which = 0;
    rig.Frame({added});
    EXPECT_EQ(rig.State().GamepadCount(), 0u);
}
