// The on-screen driving controls: who gets the inputs, how buttons and axes combine, fire presses.
#include <vector>

#include "VehicleFixture.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/GunLaying.h"
#include "platform/engine/Log.h"

using namespace af;
using namespace af::test;

namespace {

class Controls : public VehicleTest {
protected:
    DrivingControls* controls = nullptr;
    void SetUp() override {
        FlatGround();
        controls = engine.CreateObject("hud")->AddComponent<DrivingControls>();
    }
    TestTank Announced(const Vec3& at) {
        TestTank t = Tank(at);
        t.drive->SetDriver(nullptr);
        t.drive->Initialize();  // no driver of its own: a player's tank, handed to the controls in the scene
        t.gun->loadingTime = 10;
        return t;
    }
};

TEST_F(Controls, InitializeHandsAPlayersTankToTheControlsAndTheDashboard) {
    TestTank a = Announced({0, 0.8f, 0});
    TestTank b = Announced({10, 0.8f, 0});
    EXPECT_EQ(controls->Tanks(), (std::vector<DriveController*>{a.drive, b.drive}));
    EXPECT_EQ(controls->CurrentDrive(), a.drive);
    EXPECT_EQ(controls->CurrentGun(), a.gun);
    a.drive->Initialize();  // announced twice: still once
    EXPECT_EQ(controls->Tanks().size(), 2u);
    engine.Destroy(b.root);
    Run(0.1f);
    EXPECT_EQ(controls->Tanks(), std::vector<DriveController*>{a.drive});
}

TEST_F(Controls, ButtonsAndAxesAddUpWithinTheirRange) {
    struct Case {
        const char* what;
        std::vector<ControlButton> held;
        float gasAxis, steerAxis;
        float gas, steering;
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 0},
        {"gas button", {ControlButton::Gas}, 0, 0, 1, 0},
        {"reverse button", {ControlButton::Reverse}, 0, 0, -1, 0},
        {"gas and reverse cancel", {ControlButton::Gas, ControlButton::Reverse}, 0, 0, 0, 0},
        {"button and axis saturate", {ControlButton::Gas}, 0.7f, 0, 1, 0},
        {"half stick", {}, 0.5f, -0.25f, 0.5f, -0.25f},
        {"steer right", {ControlButton::SteerRight}, 0, 0, 0, 1},
        {"steer left against the stick", {ControlButton::SteerLeft}, 0, 0.5f, 0, -0.5f},
    };
    for (const Case& c : cases) {
        controls->ReleaseAll();
        for (ControlButton b : c.held) controls->SetHeld(b, true);
        controls->SetAxis(ControlAxis::Gas, c.gasAxis);
        controls->SetAxis(ControlAxis::Steering, c.steerAxis);
        EXPECT_FLOAT_EQ(controls->Gas(), c.gas) << c.what;
        EXPECT_FLOAT_EQ(controls->Steering(), c.steering) << c.what;
    }
}

TEST_F(Controls, InputsReachOnlyTanksThatAcceptLocalInput) {
    TestTank mine = Announced({0, 0.8f, 0});
    TestTank remote = Announced({10, 0.8f, 0});
    TestTank off = Announced({20, 0.8f, 0});
    remote.drive->externalControl = true;
    off.drive->controllable = false;
    controls->SetHeld(ControlButton::Gas, true);
    controls->SetHeld(ControlButton::TurretRight, true);
    Run(0.1f);
    EXPECT_EQ(mine.drive->Command().throttle, 1);
    EXPECT_EQ(mine.drive->Command().turret, 1);
    EXPECT_EQ(remote.drive->Command(), TankCommand{});
    EXPECT_EQ(off.drive->Command(), TankCommand{});
}

TEST_F(Controls, APressReachesEveryControllableLocalTankInTheNextStepOnce) {
    TestTank a = Announced({0, 0.8f, 0});
    TestTank b = Announced({10, 0.8f, 0});
    TestTank remote = Announced({20, 0.8f, 0});
    remote.drive->externalControl = true;
    controls->PressFire();
    controls->PressFire();  // two presses before a step
    EXPECT_EQ(Count("TestShell(Clone)"), 0) << "nothing fires outside a step";
    Run(0.02f);
    EXPECT_EQ(Count("TestShell(Clone)"), 2);
    EXPECT_TRUE(a.drive->Command().fire && b.drive->Command().fire);
    EXPECT_FLOAT_EQ(a.gun->loadingTime, 0.02f) << "reloading since the shot";
    EXPECT_FLOAT_EQ(b.gun->loadingTime, 0.02f);
    EXPECT_GT(remote.gun->loadingTime, 10);
    Run(0.02f);
    EXPECT_EQ(Count("TestShell(Clone)"), 2) << "a press acts once";
    EXPECT_FALSE(a.drive->Command().fire);
}

TEST_F(Controls, AHeldTriggerFiresWheneverTheGunHasReloaded) {
    TestTank a = Announced({0, 0.8f, 0});
    a.gun->defaultReloadTime = 0.5f;
    controls->SetFireHeld(true);
    Run(1.2f);
    EXPECT_EQ(Count("TestShell(Clone)"), 3) << "at once, after 0.5 s and after 1 s";
    controls->SetFireHeld(false);
    Run(1);
    EXPECT_EQ(Count("TestShell(Clone)"), 3);
}

TEST_F(Controls, NextAmmunitionAdvancesEveryLocalGun) {
    TestTank a = Announced({0, 0.8f, 0});
    controls->PressNextAmmo();
    Run(0.02f);
    EXPECT_EQ(a.gun->SelectedAmmo(), 1);
    controls->PressNextAmmo();
    controls->PressNextAmmo();
    Run(0.02f);
    EXPECT_EQ(a.gun->SelectedAmmo(), 0) << "wraps after the last of the three rows";
}

// A computer's brain as the tank carries it: a component that drives.
class Brain : public Component, public HeldCommand {
public:
    Brain() { computer = true; }
};

TEST_F(Controls, ComputerDrivenTanksAreNotAnnounced) {
    TestTank bot = Tank({0, 0.8f, 0});
    bot.drive->SetDriver(nullptr);
    bot.root->AddComponent<Brain>();
    bot.drive->Initialize();
    EXPECT_TRUE(controls->Tanks().empty());
    EXPECT_TRUE(bot.drive->isAi);
}

// With an aim point the controls lay the gun on it every step, at the turret's and the gun's
// own speeds (the turret axes give way), and the tank keeps it there as it turns under it.
TEST_F(Controls, AnAimPointLaysTheGunOnItAtTheGunsOwnSpeeds) {
    TestTank t = Announced({0, 0.8f, 0});
    t.gun->rotationSpeed = 30;
    t.gun->elevationSpeed = 8;
    Run(1);  // settled on its springs
    const Vec3 point{60, 6, 20};  // to the right, a little up
    controls->SetHeld(ControlButton::TurretLeft, true);  // given way to
    controls->SetAimPoint(point, 0);
    ASSERT_TRUE(controls->Aiming());
    Run(1);
    // After a second the turret has turned 30 degrees toward a bearing of about 70 (not there yet).
    EXPECT_NEAR(t.gun->TurretYaw(), 30, 0.01f);
    EXPECT_EQ(t.drive->Command().turret, 1);
    Run(3);
    GunLay lay = LayGun(*t.gun, point);
    EXPECT_NEAR(lay.bearingError, 0, 0.01f);
    EXPECT_NEAR(lay.elevationError, 0, 0.01f);
    EXPECT_NEAR(lay.inGunFrame.x, 0, 0.01f) << "the barrel's line goes through the point";
    EXPECT_NEAR(lay.inGunFrame.y, 0, 0.01f);

    // Turning the hull under it (slower than the turret traverses): the gun stays on the point,
    // bar a step's lag.
    controls->SetHeld(ControlButton::TurretLeft, false);
    controls->SetAxis(ControlAxis::Steering, 0.5f);
    Run(1);
    EXPECT_GT(std::fabs(t.Yaw()), 5) << "the hull has turned";
    lay = LayGun(*t.gun, point);
    EXPECT_LT(std::fabs(lay.bearingError), 1.0f);

    // A shell speed raises the gun for the drop; the limits hold it; the axes come back.
    controls->SetAxis(ControlAxis::Steering, 0);
    controls->SetAimPoint(point, 100);
    Run(2);
    EXPECT_NEAR(LayGun(*t.gun, point, 100).elevationError, 0, 0.01f);
    EXPECT_GT(t.gun->Elevation(), LayGun(*t.gun, point).elevation + 0.5f);
    controls->SetAimPoint({60, 200, 20}, 0);
    Run(4);
    EXPECT_FLOAT_EQ(t.gun->Elevation(), t.gun->maxElevation);
    EXPECT_EQ(t.drive->Command().elevation, 0) << "at its limit the gun waits there";
    controls->ClearAimPoint();
    controls->SetHeld(ControlButton::TurretLeft, true);
    Run(0.1f);
    EXPECT_EQ(t.drive->Command().turret, -1);

    // A point that is not a point is refused and the aim stays as it was.
    LogCapture log;
    controls->SetAimPoint(point, 0);
    controls->SetAimPoint({std::nanf(""), 0, 0}, 0);
    EXPECT_EQ(controls->AimPoint(), point);
    EXPECT_TRUE(log.Contains("not finite"));
}

}  // namespace
