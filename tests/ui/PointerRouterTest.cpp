// Where presses and fingers go: the canvases first, the sticks with what they leave, the input
// layer with the rest — several fingers at once, as on a phone.
#include <gtest/gtest.h>

#include <memory>

#include "UiTestTree.h"
#include "platform/input/DriveActions.h"
#include "platform/input/InputState.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/TouchSticks.h"

using namespace af;
using namespace uitest;

namespace {

// A 1280 × 720 screen with the HUD's fire button at the bottom right.
struct Phone {
    Engine engine;
    UiRoot* hud = MakeRoot(engine);
    std::unique_ptr<CountedButton> fire = MakeButton(engine, &hud->GetObject(), "Fire", {1100, 560, 120, 120});
    DriveActions actions;
    InputState state;
    PointerRouter router{engine};
    TouchSticks sticks{engine, actions};

    Phone() {
        hud->SetScreenSize(1280, 720);
        sticks.SetScreenSize(1280, 720);
        router.SetFingerListener(&sticks);
    }
    float Axis(DriveAxis a) {
        actions.Update(state);
        return actions.Axis(a);
    }
};

TEST(PointerRouting, TwoSticksAndAButtonAtOnce) {
    Phone p;
    const float reach = TouchSticks::RadiusShare * 720;
    // Left thumb down and pushed up and right: the drive stick.
    EXPECT_FALSE(p.router.Route(InputEvent::TouchDown(11, 200, 500))) << "a stick finger goes on to the input layer";
    p.router.Route(InputEvent::TouchMove(11, 200 + reach * 0.5f, 500 - reach));
    // Right thumb down on the battle and pulled left: the aim stick.
    p.router.Route(InputEvent::TouchDown(22, 900, 400));
    p.router.Route(InputEvent::TouchMove(22, 900 - reach, 400));
    // A third finger taps fire while both sticks are held.
    EXPECT_TRUE(p.router.Route(InputEvent::TouchDown(33, 1150, 600))) << "the button takes it";
    EXPECT_TRUE(p.router.Route(InputEvent::TouchUp(33, 1150, 600)));
    EXPECT_EQ(p.fire->clicks, 1);

    EXPECT_TRUE(p.sticks.Held(TouchSticks::Role::Drive) && p.sticks.Held(TouchSticks::Role::Aim));
    // Pushed past the rim, a stick gives its direction at full deflection.
    EXPECT_NEAR(p.Axis(DriveAxis::Gas), 1 / std::sqrt(1.25f), 1e-4f);
    EXPECT_NEAR(p.Axis(DriveAxis::Steering), 0.5f / std::sqrt(1.25f), 1e-4f);
    EXPECT_NEAR(p.Axis(DriveAxis::TurretTurn), -1, 1e-4f);
    EXPECT_NEAR(p.Axis(DriveAxis::GunElevation), 0, 1e-4f);

    // Lifting the left thumb lets the drive stick go; the aim stick stays.
    p.router.Route(InputEvent::TouchUp(11, 300, 420));
    EXPECT_FALSE(p.sticks.Held(TouchSticks::Role::Drive));
    EXPECT_EQ(p.Axis(DriveAxis::Gas), 0);
    EXPECT_EQ(p.Axis(DriveAxis::Steering), 0);
    EXPECT_NEAR(p.Axis(DriveAxis::TurretTurn), -1, 1e-4f);

    // Focus lost: everything lets go.
    p.router.Route(InputEvent::ReleaseAll());
    EXPECT_FALSE(p.sticks.Held(TouchSticks::Role::Aim));
    EXPECT_EQ(p.Axis(DriveAxis::TurretTurn), 0);
}

TEST(PointerRouting, AFingerThatStartsOnAButtonNeverBecomesAStick) {
    Phone p;
    EXPECT_TRUE(p.router.Route(InputEvent::TouchDown(5, 1150, 600)));
    // Dragged off the button onto the battle: still the button's, no stick, no click.
    EXPECT_TRUE(p.router.Route(InputEvent::TouchMove(5, 700, 300)));
    EXPECT_TRUE(p.router.Route(InputEvent::TouchUp(5, 700, 300)));
    EXPECT_FALSE(p.sticks.Held(TouchSticks::Role::Aim));
    EXPECT_EQ(p.fire->clicks, 0);
    EXPECT_EQ(p.Axis(DriveAxis::TurretTurn), 0);
}

TEST(PointerRouting, ASecondFingerOnOneHalfTakesThatStickOver) {
    Phone p;
    const float reach = TouchSticks::RadiusShare * 720;
    p.router.Route(InputEvent::TouchDown(1, 100, 400));
    p.router.Route(InputEvent::TouchMove(1, 100, 400 - reach));
    p.router.Route(InputEvent::TouchDown(2, 300, 400));  // the same half, its own origin
    EXPECT_EQ(p.Axis(DriveAxis::Gas), 0) << "the new stick starts at rest";
    p.router.Route(InputEvent::TouchMove(1, 100, 400 - 2 * reach));
    EXPECT_EQ(p.Axis(DriveAxis::Gas), 0) << "the first finger no longer drives";
    p.router.Route(InputEvent::TouchMove(2, 300, 400 + reach));
    EXPECT_NEAR(p.Axis(DriveAxis::Gas), -1, 1e-4f);
}

TEST(PointerRouting, AMousePressTheUiTakesNeverReachesTheInputLayer) {
    Phone p;
    EXPECT_TRUE(p.router.Route(InputEvent::MouseDown(MouseButton::Left, 1150, 600)));
    EXPECT_TRUE(p.router.Route(InputEvent::MouseMove(1160, 610, 10, 10))) << "a drag on a widget turns no turret";
    EXPECT_TRUE(p.router.Route(InputEvent::MouseUp(MouseButton::Left, 1160, 610)));
    EXPECT_EQ(p.fire->clicks, 1);
    // On the battle the press is the input layer's (it fires the gun), and so are the moves.
    EXPECT_FALSE(p.router.Route(InputEvent::MouseDown(MouseButton::Left, 600, 300)));
    EXPECT_FALSE(p.router.Route(InputEvent::MouseMove(620, 300, 20, 0)));
    EXPECT_FALSE(p.router.Route(InputEvent::MouseUp(MouseButton::Left, 620, 300)));
    EXPECT_FALSE(p.router.Route(InputEvent::MouseDown(MouseButton::Right, 1150, 600))) << "only the left button presses widgets";
    EXPECT_FALSE(p.router.Route(InputEvent::KeyDown(Key::Space)));
}

} // namespace
