// The on-screen driving controls: who gets the inputs, how buttons and axes combine, fire presses.
#include <vector>

#include "VehicleFixture.h"
#include "platform/vehicle/DrivingControls.h"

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
        t.drive->Initialize();  // no game hooks: a player's tank, handed to the controls in the scene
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
    EXPECT_EQ(mine.drive->gas, 1);
    EXPECT_EQ(mine.gun->turretInput, 1);
    EXPECT_EQ(remote.drive->gas, 0);
    EXPECT_EQ(off.drive->gas, 0);
    EXPECT_EQ(remote.gun->turretInput, 0);
}

TEST_F(Controls, FireFiresEveryControllableLocalTankOncePerFrame) {
    TestTank a = Announced({0, 0.8f, 0});
    TestTank b = Announced({10, 0.8f, 0});
    TestTank remote = Announced({20, 0.8f, 0});
    remote.drive->externalControl = true;
    controls->PressFire();
    controls->PressFire();  // two presses in one frame
    controls->Apply();
    EXPECT_EQ(Count("TestShell(Clone)"), 2);
    EXPECT_EQ(a.gun->loadingTime, 0);
    EXPECT_EQ(b.gun->loadingTime, 0);
    EXPECT_EQ(remote.gun->loadingTime, 10);
    controls->Apply();
    EXPECT_EQ(Count("TestShell(Clone)"), 2) << "a press acts once";
}

TEST_F(Controls, NextAmmunitionAdvancesEveryLocalGun) {
    TestTank a = Announced({0, 0.8f, 0});
    controls->PressNextAmmo();
    controls->Apply();
    EXPECT_EQ(a.gun->SelectedAmmo(), 1);
    controls->PressNextAmmo();
    controls->PressNextAmmo();
    controls->Apply();
    EXPECT_EQ(a.gun->SelectedAmmo(), 0) << "wraps after the last of the three rows";
}

TEST_F(Controls, ComputerDrivenTanksAreNotAnnounced) {
    DriveController::isComputerDriven = [](const Object&) { return true; };
    TestTank bot = Tank({0, 0.8f, 0});
    bot.drive->Initialize();
    DriveController::isComputerDriven = nullptr;
    EXPECT_TRUE(controls->Tanks().empty());
}

}  // namespace
