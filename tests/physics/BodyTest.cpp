/*
 * Checks how rigid bodies move: resting, gravity, drag, forces, explosions, kinematic motion,
 * compound shapes, interpolation and teleports. The fixture supplies an engine, a physics world
 * and helpers that make boxes, balls and a ground; a test sets up its bodies, advances time with
 * Step and compares the result with a value worked out by hand. One step is 0.02 s, so 50 steps
 * make a second. Colliders and bodies join the world during a step, so many tests run one before
 * they push a body or cast a ray.
 */
#include <cmath>

#include "PhysicsFixture.h"
#include "platform/engine/Object.h"
#include "tests/support/CaseName.h"

using namespace af;
using namespace af::test;

namespace {

enum class Floor { StaticBox, Heightfield };

// Runs the same check over both floors, whose surfaces lie at y = 0 under the crate, so one set of
// expected values serves both.
class Resting : public PhysicsTest, public ::testing::WithParamInterface<Floor> {};

TEST_P(Resting, AFallingBoxSettlesOnTheFloorWithoutJitter) {
    if (GetParam() == Floor::StaticBox) {
        Ground();
    } else {
        Object* terrain = engine.CreateObject("terrain");
        // 51 samples spaced 2 m apart span 50 × 2 = 100 m, and this offset centres the grid under
        // the origin.
        terrain->localPosition = {-50, 0, -50};
        // Flat at y = 0, with a few far-away bumps so the grid is not trivially flat.
        std::vector<float> heights(51 * 51, 0.0f);
        // Indices 0 and 50 are the two ends of the first row, corners of the grid that lie far out
        // of the crate's reach.
        heights[0] = 3;
        heights[50] = 2;
        ASSERT_TRUE(terrain->AddComponent<HeightfieldCollider>()->SetHeights(51, 51, 2.0f, heights));
    }
    Object* crate = Box("crate", {0.3f, 2, -0.2f}, {1, 1, 1}, 30000);
    Body* body = crate->GetComponent<Body>();
    Step(150);  // 3 s: fallen, landed and settled
    // The highest speed over a whole second is kept, since jitter can pass through zero at the
    // moment of a single reading.
    float worstSpeed = 0;
    Vec3 start = crate->Position();
    for (int i = 0; i < 50; ++i) {
        Step();
        worstSpeed = std::max(worstSpeed, body->Velocity().Length());
    }
    EXPECT_LT(worstSpeed, 0.05f);
    EXPECT_LT(Distance(crate->Position(), start), 0.002f);
    // A unit cube resting on y = 0 has its centre at 0.5.
    EXPECT_NEAR(crate->Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(Dot(crate->Up(), Vec3::Up()), 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Floors, Resting, ::testing::Values(Floor::StaticBox, Floor::Heightfield),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the cases are spelled out.
                             return std::string(info.param == Floor::StaticBox ? "StaticBox" : "Heightfield");
                         });

TEST_F(PhysicsTest, GravityAccumulatesOncePerFixedStep) {
    Body* body = Box("crate", {0, 100, 0}, {1, 1, 1}, 10)->GetComponent<Body>();
    Step(50);
    // 50 steps × 0.02 s × 9.81 gives 9.81 m/s. Gravity applied twice in a step would double it.
    EXPECT_NEAR(body->Velocity().y, -9.81f, 0.01f);
    EXPECT_EQ(world.StepCount(), 50u);
}

struct DragCase {
    float drag;
    float angularDrag;
};

class Drag : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drag, SlowsByOneOverOnePlusDragTimesDtEachStep) {
    Body* body = Box("crate", {0, 50, 0}, {1, 1, 1}, 100)->GetComponent<Body>();
    body->SetUseGravity(false);
    // Strong drag brings the body almost to rest, where the engine could put it to sleep and stop
    // integrating it. Awake, it follows the formula to the end.
    body->SetSleepingAllowed(false);
    body->SetDrag(GetParam().drag);
    body->SetAngularDrag(GetParam().angularDrag);
    body->SetVelocity({10, 0, 0});
    body->SetAngularVelocity({0, 4, 0});
    Step(50);
    // Each step divides the speed by 1 + drag × 0.02. With drag 2 that is 1.04, and after 50 steps
    // 10 m/s has become about 1.41.
    float linear = std::pow(1.0f / (1.0f + GetParam().drag * 0.02f), 50.0f);
    float angular = std::pow(1.0f / (1.0f + GetParam().angularDrag * 0.02f), 50.0f);
    // One per cent of the expected speed plus a small fixed amount. Drag 20 leaves less than a
    // millionth of a metre per second, where a purely relative tolerance would be too tight for
    // floats.
    EXPECT_NEAR(body->Velocity().x, 10 * linear, 0.01f * 10 * linear + 1e-4f);
    EXPECT_NEAR(body->AngularVelocity().y, 4 * angular, 0.01f * 4 * angular + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Values, Drag,
                         ::testing::Values(DragCase{0, 0}, DragCase{0.5f, 0.05f}, DragCase{2, 5}, DragCase{20, 1}),
                         [](const auto& info) {
                             return "Drag" + af::test::NumberName(info.param.drag) + "Angular" +
                                    af::test::NumberName(info.param.angularDrag);
                         });

struct ModeCase {
    ForceMode mode;
    float expectedSpeed;  // after one step, from 10 units along +X on a 2 kg body
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ForceModes, ScaleByMassAndStepAsDocumented) {
    Body* body = Box("crate", {0, 50, 0}, {1, 1, 1}, 2)->GetComponent<Body>();
    body->SetUseGravity(false);
    // This first step brings the body into the world, so the push below acts on a body that is
    // already simulated.
    Step();  // in the world
    body->AddForce({10, 0, 0}, GetParam().mode);
    Step();
    EXPECT_NEAR(body->Velocity().x, GetParam().expectedSpeed, 1e-4f);
    EXPECT_NEAR(body->Velocity().y, 0, 1e-6f);
}

// Force and Impulse are divided by the 2 kg mass, and Force and Acceleration are multiplied by the
// 0.02 s step. The expected speeds are therefore 0.1, 0.2, 5 and 10, all different, so no mode can
// pass for another.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ModeCase{ForceMode::Force, 10.0f / 2 * 0.02f},
                                           ModeCase{ForceMode::Acceleration, 10.0f * 0.02f},
                                           ModeCase{ForceMode::Impulse, 10.0f / 2},
                                           ModeCase{ForceMode::VelocityChange, 10.0f}),
                         [](const auto& info) {
                             switch (info.param.mode) {
                             case ForceMode::Force: return std::string("Force");
                             case ForceMode::Acceleration: return std::string("Acceleration");
                             case ForceMode::Impulse: return std::string("Impulse");
                             // Leaves the switch so that the return after it serves this case and
                             // every path of the lambda returns a name.
                             case ForceMode::VelocityChange: break;
                             }
                             return std::string("VelocityChange");
                         });

TEST_F(PhysicsTest, ForceOffTheCentreTurnsTheBodyAndTorqueSpinsIt) {
    Body* pushed = Box("pushed", {0, 50, 0}, {1, 1, 1}, 1)->GetComponent<Body>();
    // 10 m away from the other body, so the two cannot touch and disturb each other's spin.
    Body* twisted = Box("twisted", {10, 50, 0}, {1, 1, 1}, 1)->GetComponent<Body>();
    for (Body* b : {pushed, twisted}) b->SetUseGravity(false);
    Step();
    // The point is the middle of the +X face and the push runs along +Z, so it moves the body and
    // turns it as well.
    pushed->AddForceAtPosition({0, 0, 1}, pushed->Position() + Vec3{0.5f, 0, 0}, ForceMode::Impulse);
    twisted->AddTorque({0, 1, 0}, ForceMode::Impulse);
    Step();
    EXPECT_NEAR(pushed->Velocity().z, 1.0f, 1e-4f);
    // r × F = (0.5, 0, 0) × (0, 0, 1) = (0, −0.5, 0): a turn about −Y.
    EXPECT_LT(pushed->AngularVelocity().y, -0.1f);
    // A 1 kg unit cube has I = 1/6 about each axis.
    EXPECT_NEAR(twisted->AngularVelocity().y, 6.0f, 0.05f);
    // A torque alone must not move the centre of mass.
    EXPECT_NEAR(twisted->Velocity().Length(), 0, 1e-6f);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndPushesDynamicOnes) {
    Ground();
    Object* pusher = Box("pusher", {-3, 0.5f, 0}, {1, 1, 1}, 1000);
    Body* kinematic = pusher->GetComponent<Body>();
    kinematic->SetKinematic(true);
    Object* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, 50);
    // Nothing lies near or under this one, so gravity is all that could move it, and its height
    // shows that a kinematic body ignores it.
    Object* floater = Box("floater", {20, 10, 0}, {1, 1, 1}, 5);
    floater->GetComponent<Body>()->SetKinematic(true);
    // The crate gets half a second to settle before its starting point is read.
    Step(25);
    float crateStart = crate->Position().x;
    // 2 m/s into the crate for 2 s.
    for (int i = 0; i < 100; ++i) {
        // 0.04 m in each 0.02 s step. Over 100 steps the pusher goes from -3 to 1; its front face
        // meets the crate's near face at -0.5 after 2 m and drives it for the rest of the way.
        kinematic->MovePosition(pusher->Position() + Vec3{0.04f, 0, 0});
        Step();
    }
    EXPECT_NEAR(pusher->Position().x, 1.0f, 1e-3f);  // never pushed back
    EXPECT_NEAR(pusher->Position().y, 0.5f, 1e-4f);
    EXPECT_GT(crate->Position().x, crateStart + 1.0f);
    EXPECT_NEAR(floater->Position().y, 10.0f, 1e-5f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsObject) {
    Object* platform = Box("platform", {0, 5, 0}, {4, 0.2f, 4}, 10);
    platform->GetComponent<Body>()->SetKinematic(true);
    Step();
    // The object is moved directly, without MovePosition, and the next step has to carry the
    // collider along. At its old place the platform reached only to x = 2, so the ray at x = 3
    // would miss it.
    platform->localPosition = {3, 5, 0};
    Step();
    auto hit = world.Raycast({3, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetObject(), platform);
    EXPECT_EQ(hit->body, platform->GetComponent<Body>());
    // The platform is 0.2 thick, so its top is at 5 + 0.1.
    EXPECT_NEAR(hit->point.y, 5.1f, 1e-3f);
}

struct Blast {
    float distance;        // of the body's centre from the blast, along +X
    float expectedSpeed;   // force 100 N·s impulse on 10 kg within radius 5
};

class Explosion : public PhysicsTest, public ::testing::WithParamInterface<Blast> {};

TEST_P(Explosion, PushesOutwardWithLinearFalloffAndNothingBeyondTheRadius) {
    Body* body = Box("crate", {GetParam().distance, 50, 0}, {1, 1, 1}, 10)->GetComponent<Body>();
    body->SetUseGravity(false);
    Step();
    body->AddExplosionForce(100, {0, 50, 0}, 5, 0, ForceMode::Impulse);
    // No step runs between the blast and this reading, so an impulse blast has to change the
    // velocity within the call.
    EXPECT_NEAR(body->Velocity().Length(), GetParam().expectedSpeed, 1e-4f);
    // A body left at rest has no direction to compare, so this is checked only where a push is
    // expected.
    if (GetParam().expectedSpeed > 0) ExpectNear(body->Velocity().Normalized(), {1, 0, 0}, 1e-5f);
}

// The full push is 100 / 10 = 10 m/s, scaled by 1 - distance / 5. This gives 8, 5 and 0.2 inside
// the radius and nothing beyond it.
INSTANTIATE_TEST_SUITE_P(Distances, Explosion,
                         ::testing::Values(Blast{1, 10 * (1 - 1 / 5.0f)}, Blast{2.5f, 10 * 0.5f},
                                           Blast{4.9f, 10 * (1 - 4.9f / 5)}, Blast{5.5f, 0}, Blast{30, 0}),
                         [](const auto& info) { return "At" + af::test::NumberName(info.param.distance) + "m"; });

TEST_F(PhysicsTest, ExplosionUpwardsModifierLiftsAndZeroRadiusReachesEverywhere) {
    Body* level = Box("level", {3, 50, 0}, {1, 1, 1}, 10)->GetComponent<Body>();
    Body* far = Box("far", {0, 50, 400}, {1, 1, 1}, 10)->GetComponent<Body>();
    for (Body* b : {level, far}) b->SetUseGravity(false);
    Step();
    // The modifier lowers only the point the push comes from. The falloff still uses the real
    // distance of 3 m, not the √18 to the lowered point, which would leave less than 5 m/s.
    level->AddExplosionForce(100, {0, 50, 0}, 6, 3, ForceMode::Impulse);
    // A radius of zero means no limit and no falloff, so the full 10 m/s arrives from 400 m away.
    far->AddExplosionForce(100, {0, 50, 0}, 0, 0, ForceMode::Impulse);
    // From 3 m below the blast: direction (3, 3, 0) / √18, speed 10 × (1 − 3/6).
    ExpectNear(level->Velocity(), Vec3{1, 1, 0}.Normalized() * 5.0f, 1e-3f);
    ExpectNear(far->Velocity(), {0, 0, 10}, 1e-3f);
}

class Tunnelling : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Tunnelling, AFastShellStopsAtAThinWallOnlyWithContinuousCollision) {
    Box("wall", {0, 1, 0}, {0.5f, 4, 4});
    Object* shell = Ball("shell", {-10, 1, 0}, 0.05f, 10);
    Body* body = shell->GetComponent<Body>();
    body->SetUseGravity(false);
    body->SetContinuousCollision(GetParam());
    // At 800 m/s one step covers 16 m, from x = -10 to 6, while the wall is only half a metre
    // thick. Checks made at the ends of the step alone never see the two touch.
    body->SetVelocity({800, 0, 0});
    Step(10);
    if (GetParam())
        EXPECT_LT(shell->Position().x, 0.0f);
    else
        EXPECT_GT(shell->Position().x, 0.25f);  // the same shell without it flies through
}

INSTANTIATE_TEST_SUITE_P(Ccd, Tunnelling, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Continuous" : "Discrete"); });

struct CompoundCase {
    std::vector<Vec3> childOffsets;  // unit boxes on children of the body's object
    Vec3 expectedCenter;
};

class Compound : public PhysicsTest, public ::testing::WithParamInterface<CompoundCase> {};

// The body sits on an object without a collider of its own, and the shapes come from child objects
// added after it. The step gathers them into one body, so a ray that hits a part must report the
// parent's body.
TEST_P(Compound, ChildCollidersShapeTheBodyAndSetItsCentreOfMass) {
    Object* root = engine.CreateObject("tank");
    root->localPosition = {0, 20, 0};
    Body* body = root->AddComponent<Body>();
    body->SetUseGravity(false);
    for (size_t i = 0; i < GetParam().childOffsets.size(); ++i) {
        Object* part = engine.CreateObject("part" + std::to_string(i), root);
        part->localPosition = GetParam().childOffsets[i];
        part->AddComponent<BoxCollider>();
    }
    Step();
    ExpectNear(body->CenterOfMass(), GetParam().expectedCenter, 1e-4f);
    for (const Vec3& offset : GetParam().childOffsets) {
        auto hit = world.Raycast(root->Position() + offset + Vec3{0, 5, 0}, {0, -1, 0});
        ASSERT_TRUE(hit) << "no part at offset x=" << offset.x;
        EXPECT_EQ(hit->body, body);
        EXPECT_NEAR(hit->point.y, 20.5f + offset.y, 1e-3f);
    }
    // The farthest box in the layouts ends at z = 3.5, so a ray at z = 7 must find nothing. A hit
    // would mean a shape larger than its parts.
    EXPECT_FALSE(world.Raycast(root->Position() + Vec3{0, 5, 7}, {0, -1, 0}));
}

// Equal boxes count equally, so the centre is the mean of the offsets. The last layout puts two
// boxes in one place and both count: (0 + 3 + 3) / 3 = 2.
INSTANTIATE_TEST_SUITE_P(Layouts, Compound,
                         ::testing::Values(CompoundCase{{{2, 0, 0}}, {2, 0, 0}},
                                           CompoundCase{{{-1, 0, 0}, {1, 0, 0}}, {0, 0, 0}},
                                           CompoundCase{{{0, 0, 0}, {0, 0, 3}, {0, 0, 3}}, {0, 0, 2}}),
                         [](const auto& info) {
                             return std::to_string(info.param.childOffsets.size()) + "Parts";
                         });

TEST_F(PhysicsTest, CompoundBodyFallsAsOnePieceAndRestsOnItsChildShape) {
    Ground();
    Object* root = engine.CreateObject("tank");
    root->localPosition = {0, 3, 0};
    root->AddComponent<Body>()->SetMass(100);
    Object* hull = engine.CreateObject("hull", root);
    // The hull covers x from 1 to 3, which leaves the root outside it. The body stays upright only
    // if its mass is centred on the hull; centred on the root it would tip over the edge.
    hull->localPosition = {2, 0, 0};
    hull->AddComponent<BoxCollider>()->size = {2, 1, 2};
    Step(200);
    // The root hangs 2 m beside its only shape, which lies on the ground.
    EXPECT_NEAR(root->Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(hull->Position().x, 2.0f, 0.05f);
    EXPECT_NEAR(Dot(root->Up(), Vec3::Up()), 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, CentreOfMassOverrideShiftsWhereForcesAct) {
    Body* body = Box("crate", {0, 50, 0}, {1, 1, 1}, 1)->GetComponent<Body>();
    body->SetUseGravity(false);
    // The override is given in the object's own space, so at height 50 it lands at 49.5 in the
    // world.
    body->SetCenterOfMass({0, -0.5f, 0});
    Step();
    ExpectNear(body->WorldCenterOfMass(), {0, 49.5f, 0}, 1e-4f);
    // A push at the object's origin is now above the centre of mass: it tips the box.
    body->AddForceAtPosition({1, 0, 0}, body->Position(), ForceMode::Impulse);
    Step();
    // The push acts 0.5 above the new centre, and (0, 0.5, 0) × (1, 0, 0) = (0, 0, -0.5), so the
    // spin is about Z. With the centre left at the origin there would be none.
    EXPECT_GT(std::fabs(body->AngularVelocity().z), 0.1f);
}

// Builds a fresh engine and world on each call, so that nothing carries over between runs, then
// lets a leaning pile of twelve crates fall and returns a hash of the final state. The nudge is
// the only thing that differs between calls.
std::uint64_t RunPile(float nudge) {
    Engine engine;
    PhysicsWorld& world = engine.AddService<PhysicsWorld>();
    Object* ground = engine.CreateObject("ground");
    ground->localPosition = {0, -0.5f, 0};
    ground->AddComponent<BoxCollider>()->size = {50, 1, 50};
    for (int i = 0; i < 12; ++i) {
        Object* o = engine.CreateObject("crate");
        // Crates 1 m high start 1.1 m apart, so none overlap at first. The sideways shifts and
        // turns about Y make the contacts uneven, which gives the solver plenty of order-dependent
        // work.
        o->localPosition = {0.1f * static_cast<float>(i % 3), 0.6f + 1.1f * static_cast<float>(i), 0};
        o->localRotation = Quat::Euler(0, 10.0f * static_cast<float>(i), 0);
        o->AddComponent<BoxCollider>();
        o->AddComponent<Body>()->SetMass(20);
    }
    for (int i = 0; i < 200; ++i) {
        // The push comes at frame 20, while the pile is moving, so a small difference has 180
        // frames to spread through the contacts.
        if (i == 20) engine.FindAll<Body>().front()->AddForce({nudge, 0, 0}, ForceMode::Impulse);
        engine.Frame(0.02);
    }
    return world.StateHash();
}

TEST(PhysicsDeterminism, SameInputsGiveTheSameStateAndOtherInputsDoNot) {
    std::uint64_t a = RunPile(50);
    EXPECT_EQ(a, RunPile(50));
    // Shows that the hash really follows the state: a constant one would pass the equality above.
    EXPECT_NE(a, RunPile(51));
}

TEST_F(PhysicsTest, InterpolatedPoseBlendsTheLastTwoSteps) {
    Body* body = Box("crate", {0, 50, 0}, {1, 1, 1}, 1)->GetComponent<Body>();
    body->SetUseGravity(false);
    body->SetVelocity({5, 0, 0});
    Step(3);
    Pose previous = body->PreviousPose(), current = body->CurrentPose();
    // 5 m/s over one step of 0.02 s is 0.1 m.
    EXPECT_NEAR(current.position.x - previous.position.x, 0.1f, 1e-4f);
    ExpectNear(body->InterpolatedPose(0).position, previous.position, 1e-6f);
    ExpectNear(body->InterpolatedPose(1).position, current.position, 1e-6f);
    ExpectNear(body->InterpolatedPose(0.5f).position, (previous.position + current.position) * 0.5f, 1e-5f);
    // After whole steps nothing is left over, so 0.01 s of the 0.02 s step gives a blend of 0.5.
    engine.Frame(0.01);  // half a step: no step runs
    EXPECT_NEAR(world.InterpolationAlpha(), 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, MovingTheObjectTeleportsItsBody) {
    Object* crate = Box("crate", {0, 50, 0}, {1, 1, 1}, 1);
    crate->GetComponent<Body>()->SetUseGravity(false);
    Step();
    crate->SetPosition({30, 5, 0});
    Step();
    // The body has to take over the object's new place. If it wrote its own old pose back, the
    // crate would return to x = 0.
    EXPECT_NEAR(crate->Position().x, 30, 1e-4f);
    auto hit = world.Raycast({30, 20, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 5.5f, 1e-3f);
}

// Bodies floating clear above a heightfield are passed by until the ground comes near; falling
// onto a bumpy one, beside a steep ridge too, they land on it and stay there.
TEST_F(PhysicsTest, BodiesFallingOntoAHeightfieldLandOnItsSurface) {
    Object* terrain = engine.CreateObject("terrain");
    terrain->localPosition = {-20, 0, -20};
    const int n = 21;  // 2 m cells
    std::vector<float> heights(n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            heights[static_cast<size_t>(r * n + c)] =
                (c == 12 ? 6.0f : 0.0f) + std::sin(0.9f * static_cast<float>(c)) * std::cos(0.6f * static_cast<float>(r));
    auto* field = terrain->AddComponent<HeightfieldCollider>();
    ASSERT_TRUE(field->SetHeights(n, n, 2.0f, heights));
    // Column 12 lies at x = -20 + 24 = 4 and is raised by 6 m, so the ridge rises from x = 2 and
    // falls to x = 6. The drops at 2.5 and 6 come down at its two feet. The y given here is not
    // used; each box starts at 14, well above the highest sample.
    const Vec3 drops[] = {{0.5f, 0, 0.5f}, {-13, 0, 7}, {2.5f, 0, -3}, {6, 0, 4}, {11, 0, -9}};
    std::vector<Object*> boxes;
    for (const Vec3& d : drops) boxes.push_back(Box("box", {d.x, 14, d.z}, {1, 1, 1}, 20));
    Step(300);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Vec3 at = boxes[i]->Position();
        // HeightAt takes coordinates in the field's own space, hence the 20 added to undo the
        // terrain's offset. The height is read where the box ended up, since it may have slid.
        const float ground = field->HeightAt(at.x + 20, at.z + 20);
        EXPECT_GT(at.y, ground) << "box " << i << " fell through";
        // The centre of a tilted unit cube can be 0.87 above its lowest corner, and the slope adds
        // some more, so 1.5 still means touching the ground.
        EXPECT_LT(at.y, ground + 1.5f) << "box " << i << " hangs above the ground";
        EXPECT_LT(boxes[i]->GetComponent<Body>()->Velocity().Length(), 0.5f) << "box " << i;
    }
}

} // namespace
