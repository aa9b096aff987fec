/*
 * Checks how raw device events turn into the driving axes and buttons of DriveActions. A test
 * queues events on an InputSystem, calls Step once per frame, and reads Actions(), whose readings
 * then hold until the next Step. On-screen controls skip the queue: they are set directly on
 * Actions() between steps and show up at the next one. Most tests are tables of rows, and each row
 * gets a fresh InputSystem or DriveActions so that no held key or pushed stick leaks into the
 * next.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/input/InputSystem.h"

using namespace af;
using E = InputEvent;

namespace {

const char* Name(DriveAxis a) {
    // Indexed by the enumerator's value, so the names must stay in the order of DriveAxis, and a
    // new axis needs its name here. Count itself has no entry and must not be passed.
    static const char* names[] = {"Gas", "Steering", "TurretTurn", "GunElevation"};
    return names[static_cast<int>(a)];
}
const char* Name(DriveButton b) {
    // The same rule as for the axes: one name per button, in the order of DriveButton.
    static const char* names[] = {"Fire", "Ammunition1", "Ammunition2", "Repair", "Pause"};
    return names[static_cast<int>(b)];
}

// One frame with these events.
void Frame(InputSystem& input, std::initializer_list<InputEvent> events = {}) {
    for (const InputEvent& e : events) input.Queue(e);
    // Step runs even with no events, which is how a test lets an idle frame pass.
    input.Step();
}

// One row: the events are all queued into a single frame, and expected is what the named axis must
// read after it.
struct AxisCase {
    const char* what;
    std::vector<InputEvent> events;
    DriveAxis axis;
    float expected;
};

// Checks the expected axis and that nothing else moved.
void ExpectOnly(const DriveActions& a, DriveAxis axis, float expected) {
    // Going through all axes also catches a control bound to two of them. A row that expects 0
    // therefore demands that every axis is at rest, and the axis it names makes no difference.
    for (int i = 0; i < static_cast<int>(DriveAxis::Count); ++i) {
        const auto other = static_cast<DriveAxis>(i);
        EXPECT_FLOAT_EQ(a.Axis(other), other == axis ? expected : 0.0f) << Name(other);
    }
}

} // namespace

TEST(DriveMapping, EachDeviceControlMovesItsAxis) {
    // The mouse rows rest on 25 pixels for a full turn: 12.5 to the left gives -12.5 / 25 = -0.5,
    // and 400 is cut to 1. One wheel notch is full elevation. Stick y is negative when pushed up,
    // so LeftY -1 means Gas +1. The right trigger drives forward and the left one back, so both
    // together give 0. Keys of one direction do not add up (W and Up make 1, not 2), while
    // opposite keys cancel even across letters and arrows.
    const AxisCase cases[] = {
        {"W", {E::KeyDown(Key::W)}, DriveAxis::Gas, 1},
        {"S", {E::KeyDown(Key::S)}, DriveAxis::Gas, -1},
        {"Up", {E::KeyDown(Key::Up)}, DriveAxis::Gas, 1},
        {"Down", {E::KeyDown(Key::Down)}, DriveAxis::Gas, -1},
        {"D", {E::KeyDown(Key::D)}, DriveAxis::Steering, 1},
        {"A", {E::KeyDown(Key::A)}, DriveAxis::Steering, -1},
        {"Right", {E::KeyDown(Key::Right)}, DriveAxis::Steering, 1},
        {"Left", {E::KeyDown(Key::Left)}, DriveAxis::Steering, -1},
        {"E", {E::KeyDown(Key::E)}, DriveAxis::TurretTurn, 1},
        {"Q", {E::KeyDown(Key::Q)}, DriveAxis::TurretTurn, -1},
        {"R", {E::KeyDown(Key::R)}, DriveAxis::GunElevation, 1},
        {"F", {E::KeyDown(Key::F)}, DriveAxis::GunElevation, -1},
        {"mouse right 25 px", {E::MouseMove(0, 0, 25, 0)}, DriveAxis::TurretTurn, 1},
        {"mouse left 12.5 px", {E::MouseMove(0, 0, -12.5f, 0)}, DriveAxis::TurretTurn, -0.5f},
        {"mouse far right", {E::MouseMove(0, 0, 400, 0)}, DriveAxis::TurretTurn, 1},
        {"mouse vertical only", {E::MouseMove(0, 0, 0, 40)}, DriveAxis::TurretTurn, 0},
        {"wheel up", {E::MouseWheel(1)}, DriveAxis::GunElevation, 1},
        {"wheel half down", {E::MouseWheel(-0.5f)}, DriveAxis::GunElevation, -0.5f},
        {"left stick up", {E::GamepadAxisMoved(0, GamepadAxis::LeftY, -1)}, DriveAxis::Gas, 1},
        {"left stick right", {E::GamepadAxisMoved(0, GamepadAxis::LeftX, 1)}, DriveAxis::Steering, 1},
        {"right trigger", {E::GamepadAxisMoved(0, GamepadAxis::RightTrigger, 1)}, DriveAxis::Gas, 1},
        {"left trigger", {E::GamepadAxisMoved(0, GamepadAxis::LeftTrigger, 1)}, DriveAxis::Gas, -1},
        {"both triggers", {E::GamepadAxisMoved(0, GamepadAxis::LeftTrigger, 1),
                           E::GamepadAxisMoved(0, GamepadAxis::RightTrigger, 1)}, DriveAxis::Gas, 0},
        {"right stick left", {E::GamepadAxisMoved(0, GamepadAxis::RightX, -1)}, DriveAxis::TurretTurn, -1},
        {"right stick up", {E::GamepadAxisMoved(0, GamepadAxis::RightY, -1)}, DriveAxis::GunElevation, 1},
        {"dpad up", {E::GamepadDown(0, GamepadButton::DpadUp)}, DriveAxis::Gas, 1},
        {"dpad left", {E::GamepadDown(0, GamepadButton::DpadLeft)}, DriveAxis::Steering, -1},
        // Dead zone 0.2: 0.6 of travel is half of what lies beyond it.
        {"stick inside dead zone", {E::GamepadAxisMoved(0, GamepadAxis::LeftX, 0.15f)}, DriveAxis::Steering, 0},
        {"stick past dead zone", {E::GamepadAxisMoved(0, GamepadAxis::LeftX, 0.6f)}, DriveAxis::Steering, 0.5f},
        {"W and S together", {E::KeyDown(Key::W), E::KeyDown(Key::S)}, DriveAxis::Gas, 0},
        {"W and Up together", {E::KeyDown(Key::W), E::KeyDown(Key::Up)}, DriveAxis::Gas, 1},
        {"A and the right arrow cancel", {E::KeyDown(Key::A), E::KeyDown(Key::Right)}, DriveAxis::Steering, 0},
        {"an unbound key", {E::KeyDown(Key::Z)}, DriveAxis::Gas, 0},
    };
    for (const AxisCase& c : cases) {
        // Adds the row's label to any failure below, which would otherwise name only the shared
        // line.
        SCOPED_TRACE(c.what);
        InputSystem input;
        for (const InputEvent& e : c.events) input.Queue(e);
        input.Step();
        ExpectOnly(input.Actions(), c.axis, c.expected);
    }
}

TEST(DriveMapping, EachDeviceControlPressesItsButton) {
    struct Case {
        const char* what;
        InputEvent event;
        DriveButton button;
    };
    const Case cases[] = {
        {"Space", E::KeyDown(Key::Space), DriveButton::Fire},
        {"left mouse", E::MouseDown(MouseButton::Left), DriveButton::Fire},
        {"pad right shoulder", E::GamepadDown(0, GamepadButton::RightShoulder), DriveButton::Fire},
        {"pad A", E::GamepadDown(0, GamepadButton::A), DriveButton::Fire},
        {"1", E::KeyDown(Key::Num1), DriveButton::Ammunition1},
        {"pad X", E::GamepadDown(0, GamepadButton::X), DriveButton::Ammunition1},
        {"2", E::KeyDown(Key::Num2), DriveButton::Ammunition2},
        {"pad Y", E::GamepadDown(0, GamepadButton::Y), DriveButton::Ammunition2},
        {"H", E::KeyDown(Key::H), DriveButton::Repair},
        {"pad B", E::GamepadDown(0, GamepadButton::B), DriveButton::Repair},
        {"Escape", E::KeyDown(Key::Escape), DriveButton::Pause},
        {"pad start", E::GamepadDown(0, GamepadButton::Start), DriveButton::Pause},
        {"pad back", E::GamepadDown(0, GamepadButton::Back), DriveButton::Pause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputSystem input;
        Frame(input, {c.event});
        for (int i = 0; i < static_cast<int>(DriveButton::Count); ++i) {
            const auto b = static_cast<DriveButton>(i);
            // Compared for every button, so a row fails both when its own button stays off and
            // when another one comes on.
            EXPECT_EQ(input.Actions().WasPressed(b), b == c.button) << Name(b);
            EXPECT_EQ(input.Actions().IsHeld(b), b == c.button) << Name(b);
        }
    }
}

TEST(DriveMapping, RightMouseAndUnboundControlsPressNothing) {
    InputSystem input;
    // All three arrive in one frame; a binding given to any of them later makes this test fail and
    // belongs in the table above instead.
    Frame(input, {E::MouseDown(MouseButton::Right), E::KeyDown(Key::Enter), E::GamepadDown(0, GamepadButton::LeftShoulder)});
    for (int i = 0; i < static_cast<int>(DriveButton::Count); ++i)
        EXPECT_FALSE(input.Actions().IsHeld(static_cast<DriveButton>(i))) << Name(static_cast<DriveButton>(i));
}

// Each row is a run of frames: what happens in each, and whether Fire reports a press there.
TEST(DriveEdges, APressIsReportedOnceHoweverItArrives) {
    // The rows below fill this in order: device events, on-screen presses, on-screen releases,
    // then the two expected readings. Pressed is the edge within that frame, held the state at its
    // end, so a quick tap reads true and false.
    struct Step {
        std::vector<InputEvent> events;
        std::vector<DriveButton> touchPresses;
        std::vector<DriveButton> touchReleases;
        bool pressed;
        bool held;
    };
    struct Case {
        const char* what;
        std::vector<Step> frames;
    };
    const DriveButton fire = DriveButton::Fire;
    // Comparing held states from frame to frame is not enough here. A tap inside one frame ends as
    // it began, not held, and a key let go and pressed again is held at both ends, yet both must
    // report a press. The other way round, Fire counts as one button over all its sources: a click
    // while Space is down is no new press, and letting go of Space leaves it held by the mouse.
    const Case cases[] = {
        {"held key", {{{E::KeyDown(Key::Space)}, {}, {}, true, true}, {{}, {}, {}, false, true}, {{}, {}, {}, false, true},
                      {{E::KeyUp(Key::Space)}, {}, {}, false, false}}},
        {"tap inside a frame", {{{E::KeyDown(Key::Space), E::KeyUp(Key::Space)}, {}, {}, true, false},
                                {{}, {}, {}, false, false}}},
        {"two presses", {{{E::KeyDown(Key::Space)}, {}, {}, true, true}, {{E::KeyUp(Key::Space)}, {}, {}, false, false},
                         {{E::KeyDown(Key::Space)}, {}, {}, true, true}}},
        {"let go and pressed again inside a frame",
         {{{E::KeyDown(Key::Space)}, {}, {}, true, true}, {{E::KeyUp(Key::Space), E::KeyDown(Key::Space)}, {}, {}, true, true}}},
        {"click while the key is held", {{{E::KeyDown(Key::Space)}, {}, {}, true, true},
                                         {{E::MouseDown(MouseButton::Left)}, {}, {}, false, true},
                                         {{E::KeyUp(Key::Space)}, {}, {}, false, true}}},
        {"key and pad in the same frame",
         {{{E::KeyDown(Key::Space), E::GamepadDown(0, GamepadButton::A)}, {}, {}, true, true}, {{}, {}, {}, false, true}}},
        {"on-screen button held", {{{}, {fire}, {}, true, true}, {{}, {}, {}, false, true}, {{}, {}, {fire}, false, false}}},
        {"on-screen tap inside a frame", {{{}, {fire}, {fire}, true, false}, {{}, {}, {}, false, false}}},
        {"key while on-screen button held", {{{}, {fire}, {}, true, true}, {{E::KeyDown(Key::Space)}, {}, {}, false, true}}},
        {"focus lost while held", {{{E::KeyDown(Key::Space)}, {}, {}, true, true}, {{E::ReleaseAll()}, {}, {}, false, false},
                                   {{E::KeyDown(Key::Space)}, {}, {}, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made once per row and kept through its frames, since a row tests what one frame leaves
        // behind for the next.
        InputSystem input;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Step& step = c.frames[f];
            // On-screen presses are made by the UI during the frame before.
            for (DriveButton b : step.touchPresses) input.Actions().PressTouchButton(b);
            // Releases come after presses, so a row with fire in both lists is a tap. The other
            // order would leave the button held.
            for (DriveButton b : step.touchReleases) input.Actions().ReleaseTouchButton(b);
            for (const InputEvent& e : step.events) input.Queue(e);
            input.Step();
            EXPECT_EQ(input.Actions().WasPressed(fire), step.pressed);
            EXPECT_EQ(input.Actions().IsHeld(fire), step.held);
        }
    }
}

TEST(DriveEdges, APressTakenByOneReaderIsGoneForTheRestOfTheFrameOnly) {
    InputSystem input;
    input.Queue(E::KeyDown(Key::Escape));
    input.Step();
    ASSERT_TRUE(input.Actions().WasPressed(DriveButton::Pause));
    // Takes away the press only. The held state comes from the key itself and stays until the key
    // goes up.
    input.Actions().Consume(DriveButton::Pause);
    EXPECT_FALSE(input.Actions().WasPressed(DriveButton::Pause));
    EXPECT_TRUE(input.Actions().IsHeld(DriveButton::Pause)) << "the key is still down";
    input.Actions().Consume(DriveButton::Count);  // out of range: nothing
    // The key has to go up first: a KeyDown for a key that is already down counts as a repeat and
    // not as a press.
    input.Queue(E::KeyUp(Key::Escape));
    input.Step();
    input.Queue(E::KeyDown(Key::Escape));
    input.Step();
    EXPECT_TRUE(input.Actions().WasPressed(DriveButton::Pause)) << "the next press is reported again";
}

TEST(DriveEdges, OnScreenPressesShowInTheFrameAfterTheyAreMade) {
    InputSystem input;
    Frame(input);
    // Made between two steps, so it waits for the next one. Otherwise two readers in the same
    // frame could get different answers.
    input.Actions().PressTouchButton(DriveButton::Repair);
    EXPECT_FALSE(input.Actions().WasPressed(DriveButton::Repair)) << "readings stay fixed for the frame";
    Frame(input);
    EXPECT_TRUE(input.Actions().WasPressed(DriveButton::Repair));
    Frame(input);
    EXPECT_FALSE(input.Actions().WasPressed(DriveButton::Repair));
    EXPECT_TRUE(input.Actions().IsHeld(DriveButton::Repair));
    // Lets go of the on-screen button without naming it; the reading is checked after the next
    // step, as with a press.
    input.Actions().ReleaseTouch();
    Frame(input);
    EXPECT_FALSE(input.Actions().IsHeld(DriveButton::Repair));
}

TEST(DriveMerge, TheDevicePushedFurthestWinsEachAxis) {
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        float touchGas;
        float expectedGas;
    };
    // The largest absolute value wins and keeps its sign. Stick readings are rescaled past the
    // dead zone of 0.2 before they compete: 0.6 becomes 0.4 / 0.8 = 0.5, which loses to a touch of
    // -0.8, while 0.84 becomes 0.64 / 0.8 = 0.8 and beats 0.5. The trigger has a zone of its own,
    // 0.05: (0.43 - 0.05) / 0.95 = 0.4. Keys that cancel count as 0, so any touch beats them.
    const Case cases[] = {
        {"key beats a half stick the other way", {E::KeyDown(Key::W), E::GamepadAxisMoved(0, GamepadAxis::LeftY, 0.6f)}, 0, 1},
        {"full stick back beats a light touch", {E::GamepadAxisMoved(0, GamepadAxis::LeftY, 1)}, 0.3f, -1},
        {"touch beats a smaller stick", {E::GamepadAxisMoved(0, GamepadAxis::LeftY, -0.6f)}, -0.8f, -0.8f},
        {"stick beats a smaller touch", {E::GamepadAxisMoved(0, GamepadAxis::LeftY, -0.84f)}, 0.5f, 0.8f},
        {"trigger beats a stick in the dead zone", {E::GamepadAxisMoved(0, GamepadAxis::LeftY, 0.1f),
                                                    E::GamepadAxisMoved(0, GamepadAxis::RightTrigger, 0.43f)}, 0, 0.4f},
        {"touch alone", {}, -0.25f, -0.25f},
        {"touch past the end is clamped", {}, 7, 1},
        {"on a tie the keyboard wins", {E::KeyDown(Key::W)}, -1, 1},
        {"keys cancelling leave the touch", {E::KeyDown(Key::W), E::KeyDown(Key::S)}, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputSystem input;
        // Set before the step, because the merge happens there; a value set afterwards would not
        // show until the following frame.
        input.Actions().SetTouchAxis(DriveAxis::Gas, c.touchGas);
        for (const InputEvent& e : c.events) input.Queue(e);
        input.Step();
        // A tolerance is needed since the rescaled readings, such as 0.64 / 0.8, are not exact in
        // float.
        EXPECT_NEAR(input.Actions().Gas(), c.expectedGas, 1e-5f);
    }
}

TEST(DriveMerge, AxesAreIndependent) {
    InputSystem input;
    input.Actions().SetTouchAxis(DriveAxis::Steering, -0.5f);
    // Each axis is moved by a different device in the same frame, so a winner chosen once for all
    // axes, and not per axis, would fail here.
    Frame(input, {E::KeyDown(Key::W), E::GamepadAxisMoved(0, GamepadAxis::RightX, 1), E::MouseWheel(-1)});
    EXPECT_FLOAT_EQ(input.Actions().Gas(), 1);
    EXPECT_FLOAT_EQ(input.Actions().Steering(), -0.5f);
    EXPECT_FLOAT_EQ(input.Actions().TurretTurn(), 1);
    EXPECT_FLOAT_EQ(input.Actions().GunElevation(), -1);
    // An empty frame tells lasting input from momentary input: the touch value is a position and
    // stays, the wheel is a motion and falls back to 0.
    Frame(input);
    EXPECT_FLOAT_EQ(input.Actions().Steering(), -0.5f) << "a touch axis stays until set again";
    EXPECT_FLOAT_EQ(input.Actions().GunElevation(), 0) << "the wheel counts for its own frame";
}

TEST(DriveSettingsCheck, BadSettingsAreRefusedAndTheOldOnesKept) {
    struct Case {
        const char* what;
        DriveInputSettings settings;
        const char* field;
    };
    // Each starts from the defaults and gets one bad field, so the refusal can only be due to that
    // one. A dead zone of 1 leaves no travel beyond it, and 0 pixels would be a divisor of zero.
    // NaN needs care in the check: every ordered comparison with it is false, so a test such as
    // value <= 0 does not catch it.
    DriveInputSettings deadZoneOne, negativeTrigger, zeroPixels, nanWheel;
    deadZoneOne.stickDeadZone = 1;
    negativeTrigger.triggerDeadZone = -0.1f;
    zeroPixels.mousePixelsForFullTurn = 0;
    nanWheel.wheelNotchesForFullElevation = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{"full dead zone", deadZoneOne, "stickDeadZone"},
                          {"negative trigger zone", negativeTrigger, "triggerDeadZone"},
                          {"no mouse range", zeroPixels, "mousePixelsForFullTurn"},
                          {"wheel not a number", nanWheel, "wheelNotchesForFullElevation"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        DriveActions actions;
        EXPECT_FALSE(actions.SetSettings(c.settings));
        // The message has to name the field, so that whoever edits the settings can find the bad
        // one.
        EXPECT_TRUE(log.Contains(c.field));
        // Compared with a freshly made settings object, not with fixed numbers, so changing a
        // default does not break this test.
        EXPECT_EQ(actions.Settings().stickDeadZone, DriveInputSettings{}.stickDeadZone);
        EXPECT_EQ(actions.Settings().mousePixelsForFullTurn, DriveInputSettings{}.mousePixelsForFullTurn);
    }
}

TEST(DriveSettingsCheck, SettingsChangeTheReadings) {
    InputSystem input;
    DriveInputSettings s;
    s.mousePixelsForFullTurn = 100;
    s.stickDeadZone = 0;
    ASSERT_TRUE(input.Actions().SetSettings(s));
    // Under the defaults these would read 1 (50 of 25 pixels, cut) and 0 (0.1 is inside the dead
    // zone). Now 50 / 100 gives 0.5, and with no dead zone the stick's 0.1 passes unchanged.
    Frame(input, {E::MouseMove(0, 0, 50, 0), E::GamepadAxisMoved(0, GamepadAxis::LeftX, 0.1f)});
    EXPECT_FLOAT_EQ(input.Actions().TurretTurn(), 0.5f);
    EXPECT_FLOAT_EQ(input.Actions().Steering(), 0.1f);

    // The same object is changed and set again, so the 100 pixels and the zero dead zone remain in
    // force.
    s.mouseTurnsTurret = false;
    ASSERT_TRUE(input.Actions().SetSettings(s));
    Frame(input, {E::MouseMove(0, 0, 50, 0)});
    EXPECT_EQ(input.Actions().TurretTurn(), 0) << "the mouse is left to the menus";

    // Checked with the mouse turn already off: the two switches are separate, and the wheel still
    // moves the gun.
    Frame(input, {E::MouseWheel(1)});
    EXPECT_FLOAT_EQ(input.Actions().GunElevation(), 1);
    s.wheelMovesGun = false;
    ASSERT_TRUE(input.Actions().SetSettings(s));
    // The wheel alone would pull towards 1 and F pulls to -1, so the result shows that the key
    // still works once the wheel is switched off.
    Frame(input, {E::MouseWheel(1), E::KeyDown(Key::F)});
    EXPECT_EQ(input.Actions().GunElevation(), -1) << "the wheel zooms; the keys still lay the gun";
}
