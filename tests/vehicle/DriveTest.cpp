// The drive on real physics: speed, turning, slopes, standing still, inputs and track callbacks.
#include <cctype>
#include <cmath>
#include <ostream>
#include <vector>

#include "VehicleFixture.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/TrackAnimator.h"

using namespace af;
using namespace af::test;

namespace {

// Test names from the cases' own descriptions.
template <typename Info>
std::string CaseName(const Info& info) {
    std::string out;
    // Commas and spaces each become an underscore, so "10 degrees, facing uphill" turns into
    // 10_degrees__facing_uphill. The cast keeps isalnum defined for negative char values.
    for (char ch : std::string(info.param.what)) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return out;
}

// TankMaxSpeed is in km/h while ForwardSpeed is compared in m/s; dividing by 3.6 converts it, so
// 36 km/h would be 10 m/s.
constexpr float MaxSpeedMs = TankMaxSpeed / 3.6f;

// Height is left out so that movement on the springs does not count as distance travelled.
float HorizontalDistance(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.z * d.z);
}

class Drive : public VehicleTest {
protected:
    TestTank tank;
    // The tank starts 0.2 m above its resting height of about 0.6 m. Tests that measure positions
    // or speeds rely on the two seconds here to let that drop die away.
    void OnFlatGround() {
        FlatGround();
        tank = Tank({0, 0.8f, 0});
        Run(2);  // settle on the springs
    }
};

TEST_F(Drive, SettlesOnItsSpringsWithEveryWheelOnTheGround) {
    OnFlatGround();
    EXPECT_EQ(tank.drive->GroundedWheels(), 12);
    // 0.1 m of sag under its own weight: the anchors ride 0.6 m above the ground.
    EXPECT_NEAR(tank.root->Position().y, 0.6f, 0.03f);
    EXPECT_LT(tank.body->Velocity().Length(), 0.01f);
}

TEST_F(Drive, ReachesItsMaximumSpeedWithinSecondsAndHoldsIt) {
    OnFlatGround();
    tank.Command().throttle = 1;
    Run(5);
    EXPECT_GT(tank.drive->ForwardSpeed(), 0.9f * MaxSpeedMs);
    // The start values lie outside the expected range, so the first sample replaces both. Watching
    // the extremes through the whole run catches a speed that swings, which one reading at the end
    // could miss.
    float lowest = 1e9f, highest = 0;
    Run(4, [&] {
        lowest = std::min(lowest, tank.drive->ForwardSpeed());
        highest = std::max(highest, tank.drive->ForwardSpeed());
    });
    EXPECT_GT(lowest, 0.9f * MaxSpeedMs);
    EXPECT_LT(highest, 1.1f * MaxSpeedMs);
    EXPECT_NEAR(tank.drive->SpeedKmh(), TankMaxSpeed, 0.1f * TankMaxSpeed);
    // Straight ahead along +Z, without drifting sideways.
    EXPECT_GT(tank.root->Position().z, 60);
    EXPECT_NEAR(tank.root->Position().x, 0, 0.5f);
}

TEST_F(Drive, ReverseIsSlowerThanForward) {
    OnFlatGround();
    tank.Command().throttle = -1;
    Run(6);
    // Reverse speed is negative, so the two bounds together ask for 40 to 60 percent of the
    // forward maximum.
    EXPECT_LT(tank.drive->ForwardSpeed(), -0.4f * MaxSpeedMs);
    EXPECT_GT(tank.drive->ForwardSpeed(), -0.6f * MaxSpeedMs);
}

TEST_F(Drive, TurnsOnTheSpotAtZeroGas) {
    OnFlatGround();
    Vec3 start = tank.root->Position();
    tank.Command().steering = 1;  // right
    Run(0.5f);
    // Checked early, while the angle is still small, to settle the direction; the amount is
    // checked after three seconds in all.
    EXPECT_GT(tank.Yaw(), 5) << "positive steering turns to the right";
    Run(2.5f);
    float turned = tank.Yaw();
    EXPECT_GT(turned, 60);
    EXPECT_LT(HorizontalDistance(tank.root->Position(), start), 1.0f);
    tank.Command().steering = 0;
    Run(1);
    EXPECT_NEAR(std::fabs(tank.body->AngularVelocity().y), 0, 0.01f) << "stops turning when the input is released";
}

TEST_F(Drive, TurnsWhileDrivingAlongACircle) {
    OnFlatGround();
    tank.Command().throttle = 1;
    Run(3);
    tank.Command().steering = -1;
    // Taken after the straight run, so only the turn itself is measured.
    float before = tank.Yaw();
    Run(2);
    EXPECT_LT(tank.Yaw(), before - 30) << "negative steering turns left";
    // The tracks' grip keeps the velocity along the hull.
    Vec3 v = tank.body->Velocity();
    // The projection on the hull's right axis is the speed at which the tank slips sideways,
    // whatever its heading is by now.
    float sideways = std::fabs(Dot(v, tank.root->Right()));
    EXPECT_LT(sideways, 0.5f);
    EXPECT_GT(tank.drive->ForwardSpeed(), 0.5f * MaxSpeedMs);
}

TEST_F(Drive, BrakeWinsOverGasAndStopsTheTank) {
    OnFlatGround();
    tank.Command().throttle = 1;
    Run(4);
    tank.Command().brake = 0.8f;  // what an attacking AI holds with its gas still at 1
    Run(3);
    EXPECT_LT(std::fabs(tank.drive->ForwardSpeed()), 0.05f);
    // Stopping once is not enough: with the gas still at 1, the brake also has to keep the tank in
    // place for two more seconds.
    Vec3 held = tank.root->Position();
    Run(2);
    EXPECT_LT(HorizontalDistance(tank.root->Position(), held), 0.05f);
}

TEST_F(Drive, SwitchedOffItAcceptsNoInputAndRollsToAStop) {
    OnFlatGround();
    tank.Command().throttle = 1;
    Run(3);
    // The driver's throttle stays at 1, so the tank can only stop if the drive ignores it.
    tank.drive->controllable = false;
    Run(5);
    EXPECT_LT(std::fabs(tank.drive->ForwardSpeed()), 0.05f);
}

TEST_F(Drive, ClimbsAFifteenDegreeSlope) {
    Slope(15);
    Quat r = SlopeRotation(15);
    // Position and attitude use the same rotation, so the tank starts 0.8 m off the surface,
    // measured square to it, and 150 m down the slope with room to climb.
    tank = Tank(r * Vec3{0, 0.8f, -150}, r);
    Run(2);
    Vec3 start = tank.root->Position();
    tank.Command().throttle = 1;
    Run(10);
    // At 15 degrees, 8 m of height is about 31 m along the slope (8 / sin 15).
    EXPECT_GT(tank.root->Position().y - start.y, 8) << "metres climbed in 10 s";
    EXPECT_GT(tank.drive->ForwardSpeed(), 5);
    EXPECT_EQ(tank.drive->GroundedWheels(), 12);
}

struct RestCase {
    const char* what;
    float slope;    // degrees
    float heading;  // degrees from straight uphill
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.what; }

// VehicleTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StandingStill : public VehicleTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(StandingStill, DoesNotCreepWithoutInput) {
    const RestCase& c = GetParam();
    Quat r = SlopeRotation(c.slope);
    if (c.slope > 0)
        Slope(c.slope);
    else
        FlatGround();
    // The heading turns the tank about its own up axis first and the slope then tilts the result,
    // so the tracks lie parallel to the ground at any heading. In the opposite order a tank at 90
    // or 180 degrees would stand at an angle to the slope.
    TestTank tank = Tank(r * Vec3{0, 0.8f, 0}, r * Quat::AngleAxis(c.heading, Vec3::Up()));
    Run(3);
    Vec3 settled = tank.root->Position();
    float maxJitter = 0;
    Vec3 last = settled;
    // Two faults are told apart here: a slow slide, seen in the distance after ten seconds, and a
    // tremble, seen between one sample and the next. A tank shaking around one spot would pass the
    // first check alone.
    Run(10, [&] {
        Vec3 now = tank.root->Position();
        maxJitter = std::max(maxJitter, Distance(now, last));
        last = now;
    });
    EXPECT_LT(Distance(tank.root->Position(), settled), 0.1f) << c.what;
    EXPECT_LT(maxJitter, 0.002f) << c.what << ": metres moved in one frame at rest";
}

INSTANTIATE_TEST_SUITE_P(Grounds, StandingStill,
                         ::testing::Values(RestCase{"flat ground", 0, 0}, RestCase{"10 degrees, facing uphill", 10, 0},
                                           RestCase{"10 degrees, facing downhill", 10, 180},
                                           RestCase{"10 degrees, across the slope", 10, 90}),
                         [](const auto& info) { return CaseName(info); });

TEST_F(Drive, ComesToRestAfterDrivingWhenTheGasIsReleased) {
    OnFlatGround();
    tank.Command().throttle = 1;
    Run(4);
    tank.Command().throttle = 0;
    Run(6);
    Vec3 stopped = tank.root->Position();
    Run(5);
    EXPECT_LT(Distance(tank.root->Position(), stopped), 0.02f);
}

TEST_F(Drive, NoCommandReachesATankSwitchedOffOrDrivenFromAnotherMachine) {
    OnFlatGround();
    struct Case {
        const char* what;
        bool controllable, external, applied;
    };
    // The accepted case comes first, so the refused ones also show that a command applied earlier
    // is cleared and does not linger.
    for (const Case& c : {Case{"driven here", true, false, true}, Case{"switched off", false, false, false},
                          Case{"driven from another machine", true, true, false}}) {
        tank.drive->controllable = c.controllable;
        tank.drive->externalControl = c.external;
        // The values differ from the defaults; with a default command, applied and refused would
        // look the same.
        tank.Command() = {.throttle = 0.5f, .brake = 0.25f, .steering = -1, .turret = 1};
        Run(0.02f);
        const TankCommand& applied = tank.drive->Command();
        // The left side is what the drive acts on, the right side what the driver asks for. They
        // must match exactly when the case expects the command to be applied.
        EXPECT_EQ(applied == tank.Command(), c.applied) << c.what;
        if (!c.applied) {
            EXPECT_EQ(applied, TankCommand{}) << c.what << ": it stands, its gun still";
        }
    }
}

// A copy of another machine's tank rolls on as its state moved it: its own tracks do not
// brake it to a stop as they hold a tank of ours that has no command.
TEST_F(Drive, ATankDrivenFromAnotherMachineIsNotBrakedByItsTracks) {
    OnFlatGround();
    Run(1);  // settled on its springs
    // The same tank serves both rounds, so command and speed are set again each time and
    // externalControl is the only difference.
    for (bool external : {false, true}) {
        tank.drive->externalControl = external;
        tank.Command() = {};
        tank.body->SetVelocity({0, 0, 4});
        Run(0.2f);
        const float speed = tank.body->Velocity().z;
        // From 4 m/s over 0.2 s, the tank of our own has to lose more than 0.5 m/s, while the copy
        // may lose less than 0.1.
        if (external)
            EXPECT_GT(speed, 3.9f) << "the copy kept its speed";
        else
            EXPECT_LT(speed, 3.5f) << "our own tank without a command rolls to a stop";
        EXPECT_GT(tank.root->Position().y, 0.3f) << "the springs carry it either way";
    }
}

// A computer's brain as the tank carries it: a component that drives.
class Brain : public Component, public HeldCommand {
public:
    // Initialize goes by this flag when it finds the component on the tank: the tank then counts
    // as computer-driven and is not handed to the controls.
    Brain() { computer = true; }
};

TEST_F(Drive, InitializeFindsTheTanksDriverOrHandsAPlayersTankToTheControls) {
    OnFlatGround();
    auto* controls = engine.CreateObject("Hud")->AddComponent<DrivingControls>();
    TestTank bot = Tank({10, 0.8f, 0});
    // Clears the driver that the tank came with, so that Initialize has to find one by itself.
    bot.drive->SetDriver(nullptr);
    auto* brain = bot.root->AddComponent<Brain>();
    bot.drive->Initialize();
    EXPECT_TRUE(bot.drive->isAi);
    EXPECT_EQ(bot.drive->Driver(), brain);

    TestTank player = Tank({-10, 0.8f, 0});
    player.drive->SetDriver(nullptr);
    player.drive->isAi = true;  // the template's setting is overwritten
    player.drive->Initialize();
    EXPECT_FALSE(player.drive->isAi);
    EXPECT_EQ(player.drive->Driver(), controls);
    // Only the player's tank is listed; the bot was initialized too but already has its brain.
    EXPECT_EQ(controls->Tanks(), std::vector<DriveController*>{player.drive});

    // A driver that goes leaves the tank standing, not pointing at it.
    engine.Destroy(brain);
    Run(0.1f);
    EXPECT_EQ(bot.drive->Driver(), nullptr);
    EXPECT_EQ(bot.drive->Command(), TankCommand{});
}

// Stands in for the real animator and records each call, so the tests can see the direction and
// speed the drive reports for a track.
class TrackLog : public TrackAnimator {
public:
    std::vector<int> dirs;
    float lastSpeed = 0;
    void MoveTrackByDir(int dir, float speed) override {
        dirs.push_back(dir);
        lastSpeed = speed;
    }
};

TEST_F(Drive, TracksAreAnimatedWithTheirDirectionAndSpeed) {
    OnFlatGround();
    TrackLog left, right;
    tank.drive->SetTrackAnimator(TrackSide::Left, &left);
    tank.drive->SetTrackAnimator(TrackSide::Right, &right);

    // The tank has already settled, so a call in this second could not come from the landing.
    Run(1);
    EXPECT_TRUE(left.dirs.empty() && right.dirs.empty()) << "no calls while the tracks stand still";

    tank.Command().steering = 1;  // on the spot to the right: left track forward, right track back
    Run(2);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(left.dirs.empty());
    ASSERT_FALSE(right.dirs.empty());
    EXPECT_EQ(left.dirs.back(), 1);
    EXPECT_EQ(right.dirs.back(), -1);
    // The direction carries the sign and the speed is a magnitude in km/h, hence the absolute
    // value and the factor 3.6 from m/s.
    EXPECT_NEAR(left.lastSpeed, std::fabs(tank.drive->TrackSpeed(TrackSide::Left)) * 3.6f, 0.5f);

    tank.Command().steering = 0;
    tank.Command().throttle = -1;
    Run(3);
    EXPECT_EQ(left.dirs.back(), -1);
    EXPECT_EQ(right.dirs.back(), -1);
    // SpeedKmh is negative in reverse, so it is negated to compare with the reported magnitude.
    // Without steering both tracks run at about the hull's speed.
    EXPECT_NEAR(left.lastSpeed, -tank.drive->SpeedKmh(), 1.0f) << "km/h of the track";
}

TEST_F(Drive, FallsWithoutTractionAndLandsOnItsWheels) {
    FlatGround();
    tank = Tank({0, 6, 0});
    tank.Command().throttle = 1;
    // A free fall of 0.3 s covers less than half a metre, so from 6 m the wheels are still well
    // clear of the ground.
    Run(0.3f);
    EXPECT_EQ(tank.drive->GroundedWheels(), 0);
    EXPECT_NEAR(tank.body->Velocity().z, 0, 0.01f) << "no push from tracks in the air";
    // Released before the landing, so the tank comes down without drive and is judged only on how
    // it settles.
    tank.Command().throttle = 0;
    Run(4);
    EXPECT_EQ(tank.drive->GroundedWheels(), 12);
    // An up axis with y above 0.99 leans less than about 8 degrees from vertical.
    EXPECT_GT(tank.root->Up().y, 0.99f);
}

TEST_F(Drive, ATankTurnedOverIsEasedBackOntoItsTracks) {
    FlatGround();
    // Turned 178 degrees about its long axis, the tank lies almost flat on its back, with its up
    // axis at about y = -0.999.
    tank = Tank({0, 3, 0}, Quat::AngleAxis(178, Vec3::Forward()));
    Run(5);
    EXPECT_GT(tank.root->Up().y, 0.99f);
    EXPECT_EQ(tank.drive->GroundedWheels(), 12);

    DriveSettings off = tank.drive->Settings();
    // An angle of 0 switches the righting help off. The rest of the settings are copied from the
    // first tank, so the outcome can be put down to this one value.
    off.uprightAngle = 0;
    TestTank lying = Tank({20, 3, 0}, Quat::AngleAxis(178, Vec3::Forward()));
    // Set before the first step, so the help never acts on this tank, which starts in the same
    // attitude at the same height as the first.
    lying.drive->SetSettings(off);
    Run(5);
    EXPECT_LT(lying.root->Up().y, -0.9f) << "without the help it stays on its back";
}

}  // namespace
