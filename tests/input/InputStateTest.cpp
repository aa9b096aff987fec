/*
 * Checks InputState, which keeps what is held, pressed and released on keys, mouse, gamepads and
 * touches. BeginFrame opens a frame by clearing what belongs to the last one, such as presses,
 * motion and ended touches, and Apply then takes the events in order. Held keys, the pointer
 * position and stick readings carry over, so most tests apply something, begin another frame and
 * look at what is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "platform/input/InputState.h"

using namespace af;
using E = InputEvent;

namespace {
// Returns the state with its first frame still open, so presses and motion can be read at once. A
// test that goes on must call BeginFrame itself.
InputState With(std::initializer_list<InputEvent> events) {
    InputState s;
    s.BeginFrame();
    for (const InputEvent& e : events) s.Apply(e);
    return s;
}
} // namespace

TEST(InputKeys, PressHoldReleaseAcrossFrames) {
    InputState s;
    s.BeginFrame();
    s.Apply(E::KeyDown(Key::W));
    EXPECT_TRUE(s.IsHeld(Key::W));
    EXPECT_TRUE(s.WasPressed(Key::W));

    s.BeginFrame();
    s.Apply(E::KeyDown(Key::W));  // a repeat from the keyboard
    EXPECT_TRUE(s.IsHeld(Key::W));
    EXPECT_FALSE(s.WasPressed(Key::W)) << "a repeat is not a new press";

    s.BeginFrame();
    s.Apply(E::KeyUp(Key::W));
    EXPECT_FALSE(s.IsHeld(Key::W));
    EXPECT_TRUE(s.WasReleased(Key::W));

    // A release, like a press, lasts for the frame it came in.
    s.BeginFrame();
    EXPECT_FALSE(s.WasReleased(Key::W));
}

TEST(InputKeys, TapInsideOneFrameIsPressedAndReleasedButNotHeld) {
    const InputState s = With({E::KeyDown(Key::Space), E::KeyUp(Key::Space)});
    EXPECT_TRUE(s.WasPressed(Key::Space));
    // Press and release are noted apart from the held state, so a tap shorter than a frame is not
    // lost.
    EXPECT_TRUE(s.WasReleased(Key::Space));
    EXPECT_FALSE(s.IsHeld(Key::Space));
}

TEST(InputKeys, ReleaseWithoutPressAndBadCodesAreIgnored) {
    // The casts make codes at and past the end of each range. Both Apply and IsHeld have to turn
    // them away, as neither may index its storage with them.
    const InputState s = With({E::KeyUp(Key::A), E::KeyDown(static_cast<Key>(250)), E::KeyDown(Key::Count),
                               E::MouseDown(static_cast<MouseButton>(99))});
    EXPECT_FALSE(s.WasReleased(Key::A));
    EXPECT_FALSE(s.IsHeld(static_cast<Key>(250)));
    EXPECT_FALSE(s.IsHeld(Key::Count));
    EXPECT_FALSE(s.IsHeld(static_cast<MouseButton>(99)));
}

TEST(InputKeys, LosingFocusReleasesEverythingHeld) {
    InputState s = With({E::KeyDown(Key::W), E::MouseDown(MouseButton::Left), E::GamepadDown(3, GamepadButton::A),
                         E::TouchDown(1, 10, 10)});
    // Opens a new frame so that the releases seen below come from ReleaseAll alone.
    s.BeginFrame();
    s.Apply(E::ReleaseAll());
    EXPECT_FALSE(s.IsHeld(Key::W));
    EXPECT_TRUE(s.WasReleased(Key::W));
    EXPECT_FALSE(s.IsHeld(MouseButton::Left));
    EXPECT_TRUE(s.WasReleased(MouseButton::Left));
    EXPECT_FALSE(s.IsHeld(GamepadButton::A));
    // The finger stays listed for one frame as Ended, so that readers can see it finish, and is
    // dropped when the next frame begins.
    ASSERT_EQ(s.Touches().size(), 1u);
    EXPECT_EQ(s.Touches()[0].phase, TouchPhase::Ended);
    s.BeginFrame();
    EXPECT_TRUE(s.Touches().empty());
}

TEST(InputMouse, MotionAndWheelAddUpWithinAFrameAndResetAfter) {
    InputState s = With({E::MouseMove(100, 50, 4, -2), E::MouseMove(110, 48, 10, -2), E::MouseWheel(1),
                         E::MouseWheel(0.5f)});
    EXPECT_EQ(s.MousePosition(), (ScreenPosition{110, 48}));
    // Deltas are summed, 4 + 10 = 14 and -2 - 2 = -4, while the position is simply the last one
    // reported.
    EXPECT_EQ(s.MouseDelta(), (ScreenPosition{14, -4}));
    EXPECT_FLOAT_EQ(s.Wheel(), 1.5f);
    s.BeginFrame();
    EXPECT_EQ(s.MousePosition(), (ScreenPosition{110, 48})) << "the pointer stays where it was";
    EXPECT_EQ(s.MouseDelta(), (ScreenPosition{}));
    EXPECT_EQ(s.Wheel(), 0);
}

TEST(InputMouse, NonFiniteNumbersReadAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const InputState s = With({E::MouseMove(nan, inf, nan, 3), E::MouseWheel(inf),
                               E::GamepadAxisMoved(1, GamepadAxis::LeftX, nan)});
    EXPECT_EQ(s.MousePosition(), (ScreenPosition{0, 0}));
    // Each number is judged by itself: the NaN in x becomes 0, but the good 3 in y is kept.
    EXPECT_EQ(s.MouseDelta(), (ScreenPosition{0, 3}));
    EXPECT_EQ(s.Wheel(), 0);
    EXPECT_EQ(s.Axis(GamepadAxis::LeftX), 0);
}

TEST(InputGamepad, PadsMergeByStrongestAxisAndAnyButton) {
    InputState s = With({E::GamepadAdded(1), E::GamepadAdded(2), E::GamepadAxisMoved(1, GamepadAxis::LeftX, 0.4f),
                         E::GamepadAxisMoved(2, GamepadAxis::LeftX, -0.7f), E::GamepadDown(2, GamepadButton::B),
                         E::GamepadAxisMoved(1, GamepadAxis::RightTrigger, 3.0f)});
    EXPECT_EQ(s.GamepadCount(), 2u);
    // Strongest means largest absolute value with its sign kept: 0.7 beats 0.4, so the result is
    // -0.7. Once pad 2 is removed, pad 1's 0.4 shows again without a new event.
    EXPECT_FLOAT_EQ(s.Axis(GamepadAxis::LeftX), -0.7f);
    EXPECT_FLOAT_EQ(s.Axis(GamepadAxis::RightTrigger), 1.0f) << "out of range readings are clamped";
    EXPECT_TRUE(s.IsHeld(GamepadButton::B));

    s.BeginFrame();
    s.Apply(E::GamepadRemoved(2));
    EXPECT_EQ(s.GamepadCount(), 1u);
    EXPECT_FLOAT_EQ(s.Axis(GamepadAxis::LeftX), 0.4f) << "a removed pad stops counting";
    EXPECT_FALSE(s.IsHeld(GamepadButton::B));
}

TEST(InputGamepad, APadHeardBeforeItWasAnnouncedCountsAndExtraPadsAreRefusedOnce) {
    LogCapture log;
    InputState s;
    s.BeginFrame();
    s.Apply(E::GamepadDown(42, GamepadButton::Start));
    EXPECT_TRUE(s.WasPressed(GamepadButton::Start));
    // Pad 42 already holds a place, so the limit is reached one pad earlier. Many of these twenty
    // are refused, yet only one line is logged, which keeps a faulty device from flooding the log.
    for (int id = 100; id < 120; ++id) s.Apply(E::GamepadAdded(id));
    EXPECT_EQ(s.GamepadCount(), InputState::MaxGamepads);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(InputTouch, PhasesFollowAFingerFromDownToUp) {
    InputState s = With({E::TouchDown(7, 100, 200)});
    ASSERT_NE(s.FindTouch(7), nullptr);
    EXPECT_EQ(s.FindTouch(7)->phase, TouchPhase::Began);

    s.BeginFrame();
    // Nothing was applied in this frame: BeginFrame itself turns Began into Stationary, and a move
    // then makes it Moved.
    EXPECT_EQ(s.FindTouch(7)->phase, TouchPhase::Stationary);
    s.Apply(E::TouchMove(7, 130, 190));
    EXPECT_EQ(s.FindTouch(7)->phase, TouchPhase::Moved);
    // Measured from the position at the last frame: 130 - 100 = 30 and 190 - 200 = -10.
    EXPECT_EQ(s.FindTouch(7)->delta, (ScreenPosition{30, -10}));

    s.BeginFrame();
    s.Apply(E::TouchUp(7, 131, 190));
    EXPECT_EQ(s.FindTouch(7)->phase, TouchPhase::Ended);
    EXPECT_EQ(s.FindTouch(7)->position, (ScreenPosition{131, 190}));

    s.BeginFrame();
    EXPECT_EQ(s.FindTouch(7), nullptr);
}

TEST(InputTouch, FingersKeepTheirOwnIdsAndStrayLiftsAreIgnored) {
    // Finger 9 was never down, so its lift must neither add an entry nor disturb the two real
    // ones.
    InputState s = With({E::TouchDown(1, 10, 10), E::TouchDown(2, 500, 300), E::TouchUp(9, 0, 0),
                         E::TouchMove(2, 510, 300)});
    ASSERT_EQ(s.Touches().size(), 2u);
    EXPECT_EQ(s.FindTouch(1)->position, (ScreenPosition{10, 10}));
    EXPECT_EQ(s.FindTouch(2)->position, (ScreenPosition{510, 300}));
    EXPECT_EQ(s.FindTouch(2)->phase, TouchPhase::Began) << "moving in the frame it began is still a beginning";
}

TEST(InputTouch, AnIdReusedInTheFrameItWasLiftedIsANewTouch) {
    InputState s = With({E::TouchDown(5, 10, 10)});
    s.BeginFrame();
    s.Apply(E::TouchUp(5, 10, 10));
    s.Apply(E::TouchDown(5, 300, 300));
    // For one frame the same id stands in the list twice, the ended touch first. FindTouch must
    // return the live one, or a reader following id 5 would miss the new touch.
    ASSERT_EQ(s.Touches().size(), 2u);
    EXPECT_EQ(s.Touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(s.FindTouch(5)->phase, TouchPhase::Began);
    s.BeginFrame();
    ASSERT_EQ(s.Touches().size(), 1u);
    EXPECT_EQ(s.Touches()[0].position, (ScreenPosition{300, 300}));
}

TEST(InputTouch, FingersPastTheLimitAreIgnored) {
    LogCapture log;
    InputState s;
    s.BeginFrame();
    // Fifteen is more than MaxTouches, so the last fingers are turned away, again with one log
    // line for all of them.
    for (int id = 0; id < 15; ++id) s.Apply(E::TouchDown(id, 1, 1));
    EXPECT_EQ(s.Touches().size(), InputState::MaxTouches);
    EXPECT_EQ(log.Lines().size(), 1u);
}
