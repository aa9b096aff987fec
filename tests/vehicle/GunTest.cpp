// The gun: laying, ammunition selection, the fire sequence and its refusals, and a shell's flight.
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "platform/vehicle/GunLaying.h"

using namespace af;
using namespace af::test;

namespace {

// Test names from the cases' own descriptions.
template <typename Info>
std::string CaseName(const Info& info) {
    // GoogleTest accepts only letters, digits and underscores in the name of a parameterised case,
    // so every other character becomes an underscore: "player, still reloading" gives
    // player__still_reloading. Descriptions must stay distinct after this, as duplicate names are
    // rejected. The cast matters because std::isalnum is undefined for negative char values.
    std::string out;
    for (char ch : std::string(info.param.what)) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return out;
}

// Stands the tank on flat ground and turns the gun's three hooks into lines of text, in the order
// they are called, so that a test can compare a whole fire sequence with one vector.
class Gun : public VehicleTest {
protected:
    TestTank tank;
    std::vector<std::string> events;

    void SetUp() override {
        FlatGround();
        tank = Tank({0, 0.8f, 0});
        // Two simulated seconds let the tank settle from the height it is placed at, so that later
        // readings of the outlet's position and the hull's velocity are not mixed with the drop.
        Run(2);
        // The loading values in the FireCase table are measured against these 3 seconds.
        tank.gun->defaultReloadTime = 3;
        tank.gun->onShellFired = [&](Object& shell, const AmmoRow& row) {
            events.push_back("shell " + shell.Name() + " " + row.name);
        };
        tank.gun->playFireSound = [&](const AmmoRow& row, Object& t) {
            events.push_back("sound " + row.fireSound + " on " + t.Name());
        };
        tank.gun->afterFire = [&](const AmmoRow& row) { events.push_back("after " + row.name); };
    }
    // Completes the loading at once instead of running the frames it would take. Needed again
    // before each shot, because Fire sets the loading back to 0.
    void Load() { tank.gun->loadingTime = tank.gun->ReloadTime(); }
};

TEST_F(Gun, ShellFiredAtABoxFiftyMetresAwayHitsIt) {
    // The box is centred on the muzzle's height. A shell at 150 m/s needs a third of a second for
    // 50 m and drops about 0.55 m on the way, well inside the box's half height of 1.5 m.
    Vec3 muzzle = tank.outlet->Position();
    Object* target = StaticBox("target", {muzzle.x, muzzle.y, muzzle.z + 50}, {3, 3, 1});
    auto* log = target->AddComponent<CollisionLog>();
    Load();
    ASSERT_TRUE(tank.gun->Fire());
    Run(1);
    EXPECT_EQ(log->others, std::vector<std::string>{"TestShell(Clone)"});
}

TEST_F(Gun, FireSequenceRunsItsStepsInOrder) {
    Load();
    // No frame runs between the two velocity readings, so their difference is the recoil alone:
    // 6000 / 30000 = 0.2 m/s backwards.
    Vec3 before = tank.body->Velocity();
    ASSERT_TRUE(tank.gun->Fire());
    EXPECT_EQ(events, (std::vector<std::string>{"shell TestShell(Clone) Standard", "sound fire on TestTank",
                                                "after Standard"}));
    EXPECT_EQ(tank.gun->loadingTime, 0);
    EXPECT_TRUE(tank.gun->IsReloading());
    // Recoil: 6000 N·s against the gun's forward on 30 t.
    EXPECT_NEAR((tank.body->Velocity() - before).z, -6000.0f / TankMass, 1e-3f);
    EXPECT_EQ(Count("TestShell(Clone)"), 1);
    EXPECT_EQ(Count("TestDust(Clone)"), 1);
    EXPECT_EQ(Count("TestMuzzle(Clone)"), 1);
    Object* shell = engine.Find("TestShell(Clone)");
    ASSERT_NE(shell, nullptr);
    // Still without a frame since the shot, the shell is at the outlet and gravity has not yet
    // touched its launch velocity.
    EXPECT_LT(Distance(shell->Position(), tank.outlet->Position()), 1e-3f);
    EXPECT_NEAR(shell->GetComponent<Body>()->Velocity().z, 150, 0.01f);
}

TEST_F(Gun, ShellLeavesAlongAnElevatedAndTurnedBarrel) {
    tank.gun->SetTurretYaw(90);
    tank.gun->SetElevation(10);
    Load();
    ASSERT_TRUE(tank.gun->Fire());
    // Both angles must reach the outlet as soon as they are set, since no frame runs before the
    // shot. At 90 degrees of yaw the barrel points along +X, and 10 degrees of elevation split 150
    // m/s into about 147.7 across and 26.0 up.
    Vec3 v = engine.Find("TestShell(Clone)")->GetComponent<Body>()->Velocity();
    EXPECT_NEAR(v.x, 150 * std::cos(10 * DegToRad), 0.05f);
    EXPECT_NEAR(v.y, 150 * std::sin(10 * DegToRad), 0.05f);
    EXPECT_NEAR(v.z, 0, 0.05f);
}

struct FireCase {
    const char* what;
    bool isAi;
    int row;
    float loading;      // seconds since the last shot (reload time 3)
    int playerStock;    // what the game's stock hook answers
    int aiShells;       // the gun's own count
    bool controllable;
    bool fires;
};

// GoogleTest finds this overload through the argument's namespace and prints the description in
// its messages instead of the struct's bytes.
void PrintTo(const FireCase& c, std::ostream* os) { *os << c.what; }

class FireRules : public Gun, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireRules, FireHappensOnlyWhenLoadedAndStocked) {
    const FireCase& c = GetParam();
    tank.drive->isAi = c.isAi;
    tank.gun->SelectAmmo(c.row);
    // Set after the selection, so that the case's value holds whatever selecting a row does to the
    // loading.
    tank.gun->loadingTime = c.loading;
    tank.gun->availableShells = c.aiShells;
    tank.gun->controllable = c.controllable;
    tank.gun->playerShellStock = [&](const AmmoRow&) { return c.playerStock; };
    Vec3 before = tank.body->Velocity();

    EXPECT_EQ(tank.gun->Fire(), c.fires) << c.what;
    // Row 0 launches TestShell and row 1 TestPiercer, so the sum counts the shot whichever row the
    // case picks.
    EXPECT_EQ(Count("TestShell(Clone)") + Count("TestPiercer(Clone)"), c.fires ? 1 : 0) << c.what;
    EXPECT_EQ(events.size(), c.fires ? 3u : 0u) << c.what;
    if (!c.fires) {
        EXPECT_EQ(tank.gun->loadingTime, c.loading) << c.what;
        EXPECT_EQ(tank.body->Velocity(), before) << c.what << ": no recoil";
    }
    if (c.isAi) {
        EXPECT_EQ(tank.gun->availableShells, c.aiShells) << c.what << ": firing never lowers an AI's count";
    }
}

// The reload limit is inclusive: 3 fires, 2.9 does not. The first player case fires with a stock
// of 0 because its row has infinityAmmo set; row 1 does not, so there the stock decides.
// Computer-driven guns go by aiShells alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, FireRules,
    ::testing::Values(
        FireCase{"player, standard shell, loaded", false, 0, 3, 0, 15, true, true},
        FireCase{"player, still reloading", false, 0, 2.9f, 0, 15, true, false},
        FireCase{"player, special shell in stock", false, 1, 3, 1, 15, true, true},
        FireCase{"player, special shell, none left", false, 1, 3, 0, 15, true, false},
        FireCase{"computer, own count ignores the player's stock", true, 1, 3, 0, 15, true, true},
        FireCase{"computer with no shells", true, 0, 3, 0, 0, true, false},
        FireCase{"computer, still reloading", true, 0, 0.5f, 0, 15, true, false},
        FireCase{"switched off", false, 0, 3, 0, 15, false, false}),
    [](const auto& info) { return CaseName(info); });

TEST_F(Gun, MirroredShotSkipsChecksRecoilAndReload) {
    tank.gun->loadingTime = 0.5f;  // reloading: a local shot would be refused
    Vec3 before = tank.body->Velocity();
    tank.gun->FireMirror();
    // The third hook, afterFire, stays silent: a mirrored shot shows the shell, the sound and the
    // smoke, but does not report itself as fired.
    EXPECT_EQ(events, (std::vector<std::string>{"shell TestShell(Clone) Standard", "sound fire on TestTank"}));
    EXPECT_EQ(tank.gun->loadingTime, 0.5f);
    EXPECT_EQ(tank.body->Velocity(), before);
    EXPECT_EQ(Count("TestMuzzle(Clone)"), 1);
}

TEST_F(Gun, SelectKeepsTheOldRowPastTheEndAndNextWraps) {
    struct Step {
        const char* what;
        int select;  // -1: NextAmmo instead
        int expected;
    };
    // The steps build on each other: a refused selection is expected to leave the row of the step
    // before. The table has three rows, so 3 is the first index past the end, and a negative other
    // than -1 is needed to try a bad selection.
    const Step steps[] = {{"select 1", 1, 1},     {"select past the last row", 3, 1}, {"select 2 (the last)", 2, 2},
                          {"next from the last", -1, 0}, {"next", -1, 1},            {"select a negative", -5, 1},
                          {"select 0", 0, 0}};
    for (const Step& s : steps) {
        if (s.select == -1)
            tank.gun->NextAmmo();
        else
            tank.gun->SelectAmmo(s.select);
        EXPECT_EQ(tank.gun->SelectedAmmo(), s.expected) << s.what;
    }
    EXPECT_EQ(tank.gun->SelectedRow()->name, "Standard");
}

// Lays the test tank's gun on `point` through its command, every step, as the AI and the
// autopilot do.
void LayOn(TestTank& tank, const Vec3& point, float dt, float shellSpeed = 0) {
    const GunLay lay = LayGun(*tank.gun, point, shellSpeed);
    // ASSERT_TRUE leaves only this helper, not the calling test: after an invalid lay the tank
    // keeps the command of the step before.
    ASSERT_TRUE(lay.valid);
    tank.Command().turret = LayingInput(lay.bearingError, tank.gun->rotationSpeed, dt);
    tank.Command().elevation = LayingInput(lay.elevationError, tank.gun->elevationSpeed, dt);
}

TEST_F(Gun, TurretReachesABearingAtItsRotationSpeed) {
    struct Case {
        Vec3 offset;     // aim point from the tank
        float bearing;   // degrees, positive right
    };
    const float dt = engine.time.fixedDeltaTime;
    // Measured from +Z, an offset of (100, 0) in x and z is 90 degrees and (-100, 100) is -45. At
    // 30 degrees per second that takes 3 s and 1.5 s, both well within the 5 s run.
    for (const Case& c : {Case{{100, 2, 0}, 90}, Case{{-100, 2, 100}, -45}}) {
        tank.gun->SetTurretYaw(0);
        tank.gun->rotationSpeed = 30;
        const Vec3 point = tank.turret->Position() + c.offset;
        float reached = -1, elapsed = 0;
        Run(5, [&] {
            LayOn(tank, point, dt);
            // Keeps only the first arrival. A turret that does not arrive leaves -1 here and fails
            // the timing check.
            if (reached < 0 && std::fabs(tank.gun->TurretYaw() - c.bearing) < 0.01f) reached = elapsed;
            elapsed += dt;
        });
        EXPECT_NEAR(reached, std::fabs(c.bearing) / 30, 0.05f) << "bearing " << c.bearing;
        EXPECT_NEAR(tank.gun->TurretYaw(), c.bearing, 0.01f) << "stays on the bearing, no overshoot";
        // The barrel outlet now points along the bearing.
        Vec3 f = tank.outlet->Forward();
        EXPECT_NEAR(std::atan2(f.x, f.z) * RadToDeg, c.bearing, 0.5f);
    }
}

TEST_F(Gun, TurretInputTurnsAtItsShareOfTheSpeed) {
    tank.gun->rotationSpeed = 30;
    tank.Command().turret = -0.5f;
    Run(2);
    // Half of 30 degrees per second over 2 s makes 30 degrees, negative to the left.
    EXPECT_NEAR(tank.gun->TurretYaw(), -30, 0.5f);
}

TEST_F(Gun, ElevationStaysWithinItsLimits) {
    tank.gun->minElevation = -5;
    tank.gun->maxElevation = 15;
    tank.gun->elevationSpeed = 10;
    const float dt = engine.time.fixedDeltaTime;
    const Vec3 above = tank.root->Position() + Vec3{0, 200, 30};
    // Both points lie far steeper than the limits, at roughly 81 and -79 degrees. Three seconds at
    // 10 degrees per second cover 30 degrees, more than the whole range of 20, so the gun has time
    // to reach either stop.
    Run(3, [&] { LayOn(tank, above, dt); });
    EXPECT_FLOAT_EQ(tank.gun->Elevation(), 15);
    EXPECT_GT(tank.outlet->Forward().y, 0.25f) << "a raised gun points up";
    const Vec3 below = tank.root->Position() + Vec3{0, -50, 10};
    Run(3, [&] { LayOn(tank, below, dt); });
    EXPECT_FLOAT_EQ(tank.gun->Elevation(), -5);
    // The last command from LayOn stays in force until it is overwritten, so both inputs are set.
    // One second of full input then raises the gun from -5 to 5 degrees.
    tank.Command().turret = 0;
    tank.Command().elevation = 1;
    Run(1);
    EXPECT_NEAR(tank.gun->Elevation(), 5, 0.3f);
}

TEST_F(Gun, ALayForTheShellsSpeedPutsTheShellOnThePoint) {
    // A board hanging 3 m up, 90 m ahead and off to the side: the barrel's straight line meets
    // it, but a shell laid that way drops 1.8 m on its way and passes under; laid for its speed
    // (150 m/s) it strikes.
    Object* wall = StaticBox("wall", {30, 3, 90}, {4, 1, 1});
    auto* log = wall->AddComponent<CollisionLog>();
    const Vec3 point = wall->Position();
    const float dt = engine.time.fixedDeltaTime;
    for (float speed : {0.0f, 150.0f}) {
        SCOPED_TRACE(speed);
        // The same wall serves both speeds, so hits from an earlier round must not count in the
        // next.
        log->others.clear();
        Run(3, [&] { LayOn(tank, point, dt, speed); });
        const GunLay lay = LayGun(*tank.gun, point, speed);
        EXPECT_NEAR(lay.bearingError, 0, 0.05f);
        EXPECT_NEAR(lay.elevationError, 0, 0.05f);
        Load();
        // Replaces the whole command, which also returns the turret and elevation inputs to their
        // defaults. Holding fire for 1.5 s still gives one shot, as reloading takes 3 s.
        tank.Command() = {.fire = true};
        Run(1.5f);
        EXPECT_EQ(!log->others.empty(), speed > 0) << "the shell met the wall";
    }
}

TEST_F(Gun, LoadingTimeGrowsOnlyWhileTheControlsAreOn) {
    std::vector<float> ratios;
    tank.gun->reloadIndicator = [&](float r) { ratios.push_back(r); };
    // This hook takes precedence over the default of 3 s set in SetUp: one second of loading must
    // show as 0.5, not 0.33.
    tank.gun->reloadTime = [] { return 2.0f; };
    tank.gun->loadingTime = 0;
    Run(1);
    EXPECT_NEAR(tank.gun->loadingTime, 1, 1e-3f);
    ASSERT_FALSE(ratios.empty());
    EXPECT_NEAR(ratios.back(), 0.5f, 1e-3f) << "the loading as the frame's steps left it";

    tank.drive->controllable = false;  // a destroyed tank
    Run(1);
    EXPECT_NEAR(tank.gun->loadingTime, 1, 1e-3f);
    tank.drive->controllable = true;
    // The drive's switch and the gun's switch are each tried with the other one on, since either
    // alone must stop the loading.
    tank.gun->controllable = false;
    Run(1);
    EXPECT_NEAR(tank.gun->loadingTime, 1, 1e-3f);

    tank.gun->controllable = true;
    tank.drive->isAi = true;
    ratios.clear();
    Run(1);
    EXPECT_TRUE(ratios.empty()) << "computer-driven guns write no indicator";
    // Loading goes on from the 1 s that was kept while switched off; it does not start over.
    EXPECT_NEAR(tank.gun->loadingTime, 2, 1e-3f);
}

}  // namespace
