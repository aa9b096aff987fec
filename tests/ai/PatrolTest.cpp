// The patrol: the route and its stopping distance, the steering towards the path, the 20-degree
// stop, and the target search (range, last find wins, destroyed tanks and tanks in the way).
#include "tests/ai/AiRig.h"

#include <cmath>
#include <set>

#include "platform/engine/Log.h"

namespace ai_test {
namespace {

// Checks the patrol state's route, steering and target search by calling UpdateState or
// SearchTarget directly, without waiting for the brain's timer. Start makes the battle, tank and
// brain, runs one frame and only then appends the waypoints. An update measures the distance to
// the current waypoint, moves nextWayPoint on when it is close enough, and steers by the path
// corners held in the brain's nmp. A search may replace patrol by chase, so its result is read
// from the brain's current state and target.
class Patrol : public AiRig {
protected:
    RigTank tank;
    StatePatternEnemy* brain = nullptr;
    // Borrowed from the brain, which owns the state. It stays null in tests that set up their tank
    // without Start.
    PatrolState* patrol = nullptr;

    // A computer tank of the AntiNazy side at the origin, facing `yaw`, after its first frame.
    void Start(float yaw = 0, std::vector<Vec3> route = {}) {
        MakeBattle();
        tank = ArmedTank(Tank::AllyType::AntiNazy, {}, true, yaw);
        AddMantlet(tank);
        brain = AddBrain(tank);
        Frames(1);
        // Added after the first frame, by which time the brain has taken its route from the play
        // area; here that route is empty.
        for (const Vec3& p : route) brain->wayPoints.emplace_back(Point(p));
        patrol = brain->patrolState.get();
    }
};

TEST_F(Patrol, EachTankDrawsAWholeStoppingDistanceFromFiveToFourteen) {
    MakeBattle();
    std::set<float> seen;
    for (int i = 0; i < 60; ++i) {
        RigTank t = ArmedTank(Tank::AllyType::Nazy, {i * 10.0f, 0, 0}, true);
        const float d = AddBrain(t)->patrolState->stoppingDistance;
        EXPECT_GE(d, 5);
        EXPECT_LE(d, 14);
        EXPECT_EQ(d, std::floor(d));
        seen.insert(d);
    }
    // Ten whole values are possible, from 5 to 14. Sixty independent even draws would practically
    // never land on five or fewer of them, while one shared value would give a set of size 1.
    EXPECT_GT(seen.size(), 5u) << "drawn per tank";
}

TEST_F(Patrol, AWaypointCountsAsReachedWithinTheStoppingDistanceOnTheGround) {
    Start(0, {{0, 0, 60}, {60, 0, 60}, {60, 0, 0}});
    const float stop = patrol->stoppingDistance;
    // Moves the tank and updates at once, with no frame between, so nothing but the given position
    // changes the distance.
    auto tickAt = [&](const Vec3& at) {
        tank.root->SetPosition(at);
        patrol->UpdateState();
    };
    tickAt({stop + 1, 0, 60});
    EXPECT_EQ(patrol->nextWayPoint, 0) << "just outside";
    EXPECT_FLOAT_EQ(patrol->remainingDistance, stop + 1);
    // On the ground the tank is half a unit inside the limit. With the height of 40 counted, it
    // would be far outside even the largest limit of 14.
    tickAt({stop - 0.5f, 40, 60});
    EXPECT_EQ(patrol->nextWayPoint, 1) << "height does not count";
    tickAt({60, 0, 60});
    EXPECT_EQ(patrol->nextWayPoint, 2);
    tickAt({60, 0, 0});
    EXPECT_EQ(patrol->nextWayPoint, 0) << "the route starts again after the last point";
}

TEST_F(Patrol, ASingleWaypointStaysTheGoalAfterItIsReached) {
    HoldMesh();
    Start(0, {{0, 0, 80}});
    // Two units from the point, inside even the smallest stopping distance of 5. Stepping on in a
    // route of one wraps from index 0 back to 0.
    tank.root->SetPosition({0, 0, 78});
    patrol->UpdateState();
    EXPECT_EQ(patrol->nextWayPoint, 0);
    // Now 40 units away, beyond any possible stopping distance, so the tank needs a path to the
    // same point again.
    tank.root->SetPosition({0, 0, 40});
    patrol->UpdateState();
    EXPECT_EQ(patrol->nextWayPoint, 0);
    EXPECT_GE(brain->nmp.corners.size(), 2u) << "still heading for it";
    EXPECT_NEAR(brain->nmp.corners.back().z, 80, 0.5f);
}

TEST_F(Patrol, WithoutWaypointsTheTankIdles) {
    // Created before Start so that a message logged as early as the first frame is caught too.
    af::LogCapture log;
    Start();
    ASSERT_TRUE(brain->wayPoints.empty());
    Frames(20, 0.2f);
    EXPECT_EQ(brain->currentState, brain->patrolState.get());
    EXPECT_FLOAT_EQ(brain->command.throttle, 0);
    EXPECT_EQ(patrol->nextWayPoint, 0);
    EXPECT_TRUE(log.Contains("no route")) << "a route is missing from the level data";
}

TEST_F(Patrol, OnTheFirstTickThePathIsEmptySoTheTankSteersForTheOrigin) {
    MakeBattle();
    // Start is not used because it places the tank at the origin, where steering for the origin
    // would have no direction.
    tank = ArmedTank(Tank::AllyType::AntiNazy, {50, 0, 0}, true);
    brain = AddBrain(tank);
    Frames(1);
    // The point lies straight ahead, so steering by it would give 0. The full left turn expected
    // below can only come from the origin.
    brain->wayPoints.emplace_back(Point({50, 0, 100}));
    brain->patrolState->UpdateState();
    EXPECT_FLOAT_EQ(brain->command.steering, -1) << "the world origin lies to the left";
}

struct SteerCase {
    const char* name;
    Vec3 local;  // the path's next corner in the tank's own coordinates
    float steering;
    bool drivesOn;  // gas 1; otherwise the body is stopped
};

class HullSteering : public Patrol, public ::testing::WithParamInterface<SteerCase> {};

// Steering is the corner's bearing divided by 30 degrees and limited to the range -1 to 1. Past 20
// degrees the throttle drops to 0 and a halt is ordered.
TEST_P(HullSteering, IsProportionalToThirtyDegreesAndStopsPastTwenty) {
    const SteerCase& c = GetParam();
    Start(90, {{0, 0, 200}});  // facing +X, so local and world differ
    const Vec3 corner = tank.root->TransformPoint(c.local);
    const Vec3 here = tank.root->Position();
    // The first corner is the tank's own position and the second is the one to steer for. They are
    // written by hand, and the update steers by them although the route's waypoint lies in another
    // direction.
    brain->nmp.corners = {{here.x, here.y, here.z}, {corner.x, corner.y, corner.z}};
    tank.body->SetVelocity({3, 0, 0});
    patrol->UpdateState();
    EXPECT_NEAR(brain->command.steering, c.steering, 1e-3f);
    EXPECT_FLOAT_EQ(brain->command.throttle, c.drivesOn ? 1.0f : 0.0f);
    EXPECT_EQ(brain->command.halt, !c.drivesOn) << "turns on the spot from a dead stop";
}

// A corner 10 units ahead and 10 * tan(a) to the side has the bearing a; for 15 degrees the offset
// is about 2.68.
const float tan15 = std::tan(15 * af::DegToRad), tan20 = std::tan(20 * af::DegToRad),
            tan25 = std::tan(25 * af::DegToRad);

// Right15 gives 15 / 30 = 0.5 and Left25 gives -25 / 30 = -0.8333, already with a halt. Right45
// would give 1.5 and is limited to 1. The factor 0.999 keeps Right20 just under the stopping
// angle, at about 19.98 degrees. Behind has no nearer side and turns left.
INSTANTIATE_TEST_SUITE_P(
    Points, HullSteering,
    ::testing::Values(SteerCase{"Ahead", {0, 0, 10}, 0, true},
                      SteerCase{"Right15", {10 * tan15, 0, 10}, 0.5f, true},
                      SteerCase{"Left15", {-10 * tan15, 0, 10}, -0.5f, true},
                      SteerCase{"Right20", {10 * tan20 * 0.999f, 0, 10}, 0.6666f, true},
                      SteerCase{"Left25", {-10 * tan25, 0, 10}, -0.8333f, false},
                      SteerCase{"Right45", {10, 0, 10}, 1, false},
                      SteerCase{"Right", {10, 0, 0}, 1, false},
                      SteerCase{"Left", {-10, 0, 0}, -1, false},
                      SteerCase{"Behind", {0, 0, -10}, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One search from a computer tank of the AntiNazy side at the origin.
struct SearchTank {
    Tank::AllyType team;
    Vec3 position;
    bool destroyed = false;
    bool listed = true;  // in the battle's list of tanks
};

struct SearchCase {
    const char* name;
    std::vector<SearchTank> tanks;
    int chased;  // index into tanks, -1: none
    bool wall = false;  // a wall across +Z at 25 units
};

class Search : public Patrol, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, ChasesTheLastEnemyItsRayMeetsWithinRange) {
    const SearchCase& c = GetParam();
    Start();
    if (c.wall) Wall({0, 2, 25}, {40, 6, 1});
    // The searching tank is in the list as well, so the search must pass over itself.
    gm->allTanks.push_back(tank.controller);
    std::vector<RigTank> others;
    for (const SearchTank& s : c.tanks) {
        others.push_back(ArmedTank(s.team, s.position, true));
        if (s.destroyed) others.back().controller->IsDestroy(true);  // struck by the ray, yet gone
        // Push order is search order, which decides the result when several enemies are in sight.
        // An unlisted tank is not searched for, but its hull can still stop a ray.
        if (s.listed) gm->allTanks.push_back(others.back().controller);
    }
    Frames(1);
    patrol->SearchTarget();
    if (c.chased < 0) {
        EXPECT_EQ(brain->currentState, brain->patrolState.get());
        EXPECT_FALSE(brain->target);
    } else {
        EXPECT_EQ(brain->currentState, brain->chaseState.get());
        EXPECT_EQ(brain->chaseState->chaseTarget.Get(), others[c.chased].controller);
    }
}

using T = Tank::AllyType;
// LastOfTwoInSight expects index 1 because a later find replaces an earlier one. In
// TheTankActuallyHitIsChased the ray goes towards the listed tank at 50 units but strikes the
// unlisted one at 20, which becomes the target. WithinRange and BeyondRange, at 95 and 110 units,
// lie on either side of the 100-unit range.
INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(
        SearchCase{"OneEnemy", {{T::Nazy, {0, 0, 40}}}, 0},
        SearchCase{"LastOfTwoInSight", {{T::Nazy, {30, 0, 30}}, {T::Nazy, {-30, 0, 30}}}, 1},
        SearchCase{"WithinRange", {{T::Nazy, {0, 0, 95}}}, 0},
        SearchCase{"BeyondRange", {{T::Nazy, {0, 0, 110}}}, -1},
        SearchCase{"AlliesAreNotChased", {{T::AntiNazy, {0, 0, 30}}}, -1},
        SearchCase{"DestroyedIgnoredNextStillTested", {{T::Nazy, {30, 0, 0}}, {T::Nazy, {-30, 0, 0}, true}}, 0},
        SearchCase{"AnAllyInTheWayHidesTheEnemy", {{T::AntiNazy, {0, 0, 20}}, {T::Nazy, {0, 0, 50}}}, -1},
        SearchCase{"TheTankActuallyHitIsChased", {{T::Nazy, {0, 0, 20}, false, false}, {T::Nazy, {0, 0, 50}}}, 0},
        SearchCase{"AWallHidesTheEnemy", {{T::Nazy, {0, 0, 50}}}, -1, true},
        // Rays toward allies and far tanks are skipped only where no living enemy could be struck.
        SearchCase{"AnEnemyInTheWayOfTheRayTowardAnAlly", {{T::AntiNazy, {0, 0, 50}}, {T::Nazy, {0, 0, 20}, false, false}}, 1},
        SearchCase{"AnEnemyInTheWayOfTheRayTowardAFarTank", {{T::Nazy, {0, 0, 150}}, {T::Nazy, {0, 0, 30}, false, false}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Patrol, ASearchCastsOnlyTheRaysThatMayStrikeALivingEnemy) {
    Start();
    gm->allTanks.push_back(tank.controller);
    std::vector<RigTank> others;
    // Left, behind and diagonally ahead: none of these directions leads past the living enemy at
    // +Z, so no ray towards an ally could strike it.
    for (const Vec3& at : {Vec3{-30, 0, 0}, Vec3{0, 0, -30}, Vec3{30, 0, 30}})
        others.push_back(ArmedTank(Tank::AllyType::AntiNazy, at, true));
    others.push_back(ArmedTank(Tank::AllyType::Nazy, {30, 0, 0}, true));
    others.back().controller->IsDestroy(true);
    // Added last, which is what lets others.back() name the expected target at the end.
    others.push_back(ArmedTank(Tank::AllyType::Nazy, {0, 0, 40}, true));
    for (RigTank& t : others) gm->allTanks.push_back(t.controller);
    Frames(1);
    af::PhysicsWorld& world = *engine.Service<af::PhysicsWorld>();
    // Taken after the frame, so rays cast while setting up do not count towards the search.
    const std::uint64_t before = world.RayCount();
    patrol->SearchTarget();
    // One ray, toward the living enemy; none toward the three allies, the wreck or itself.
    EXPECT_EQ(world.RayCount() - before, 1u);
    EXPECT_EQ(brain->chaseState->chaseTarget.Get(), others.back().controller);
}

} // namespace
} // namespace ai_test
