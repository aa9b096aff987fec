/*
 * Checks how colliders take bad input and what shape they give the world. Unusable sizes, masses,
 * heights and points are replaced or dropped, while whole grids and meshes are refused; the tests
 * read the captured log for the report and then probe the geometry with rays. Changed fields reach
 * the world only at the next step, so a test steps between an edit and the ray that should see it.
 */
#include <cmath>

#include "PhysicsFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "tests/support/CaseName.h"

using namespace af;
using namespace af::test;

namespace {

TEST_F(PhysicsTest, NegativeSizesAreClampedAndLoggedOnce) {
    LogCapture log;
    Object* crate = Box("crate", {0, 0, 5}, {-2, 1, 1});
    auto* ball = Ball("ball", {0, 0, -5}, -1)->GetComponent<SphereCollider>();
    // Five steps but two log lines: each collider reports its bad size once, not at every step.
    Step(5);
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("'crate'"));
    EXPECT_TRUE(log.Contains("'ball'"));
    auto hit = world.Raycast({5, 0, 5}, {-1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 1.0f, 1e-3f);  // size 2 along X
    EXPECT_EQ(&hit->collider->GetObject(), crate);
    hit = world.Raycast({5, 0, -5}, {-1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 1.0f, 1e-3f);  // radius 1
    // A negative size can be turned positive, but NaN has no magnitude to fall back on, so the
    // smallest usable radius takes its place. The ray runs through the centre and hits even that.
    ball->radius = std::nanf("");
    Step();
    EXPECT_TRUE(log.Contains("nan"));
    EXPECT_TRUE(world.Raycast({5, 0, -5}, {-1, 0, 0}));  // the smallest usable ball
}

TEST_F(PhysicsTest, BadMassAndDragAreReplacedAndLogged) {
    LogCapture log;
    Body* body = Box("crate", {0, 5, 0}, {1, 1, 1}, 1)->GetComponent<Body>();
    body->SetMass(-40);
    body->SetDrag(-1);
    body->SetMass(std::nanf(""));
    // One line for each setter call: mass -40 becomes 40, drag -1 becomes 0, and a mass of NaN
    // becomes 1, which is the value read below.
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(body->Drag(), 0.0f);
    EXPECT_EQ(body->Mass(), 1.0f);
    body->SetMass(-40);
    EXPECT_EQ(body->Mass(), 40.0f);
    // A NaN that reached the velocity would stay there, since further sums with it are NaN too.
    // The force has to be dropped before the step.
    body->AddForce({std::nanf(""), 0, 0});
    Step();
    EXPECT_TRUE(std::isfinite(body->Velocity().x));
}

// The number of heights handed over is kept apart from columns and rows so that a case can make
// them disagree.
struct GridCase {
    const char* what;
    int columns, rows;
    float cell;
    size_t count;
};

class BadGrids : public PhysicsTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(BadGrids, AreRefusedWithAReasonAndKeepThePreviousGrid) {
    Object* terrain = engine.CreateObject("terrain");
    auto* field = terrain->AddComponent<HeightfieldCollider>();
    // The good grid is at height 1 and the refused ones are filled with 0, so a height of 1
    // afterwards proves that the old samples survived. The log capture starts later, to count the
    // refusal alone.
    ASSERT_TRUE(field->SetHeights(2, 2, 1, {1, 1, 1, 1}));
    LogCapture log;
    const GridCase& g = GetParam();
    EXPECT_FALSE(field->SetHeights(g.columns, g.rows, g.cell, std::vector<float>(g.count, 0.0f))) << g.what;
    EXPECT_EQ(log.Lines().size(), 1u) << g.what;
    EXPECT_TRUE(log.Contains("'terrain'")) << g.what;
    EXPECT_EQ(field->Columns(), 2);
    EXPECT_FLOAT_EQ(field->HeightAt(0.5f, 0.5f), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadGrids,
                         ::testing::Values(GridCase{"too few heights", 3, 3, 1, 8}, GridCase{"one column", 1, 4, 1, 4},
                                           GridCase{"zero cell", 2, 2, 0, 4}, GridCase{"negative cell", 2, 2, -1, 4},
                                           GridCase{"NaN cell", 2, 2, std::nanf(""), 4}),
                         [](const auto& info) { return af::test::CaseName(info.param.what); });

TEST_F(PhysicsTest, NonFiniteHeightsBecomeZero) {
    LogCapture log;
    auto* field = engine.CreateObject("terrain")->AddComponent<HeightfieldCollider>();
    ASSERT_TRUE(field->SetHeights(2, 2, 1, {std::nanf(""), 4, 4, std::numeric_limits<float>::infinity()}));
    EXPECT_TRUE(log.Contains("2 non-finite"));
    EXPECT_FLOAT_EQ(field->HeightAt(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(field->HeightAt(1, 0), 4.0f);
}

TEST_F(PhysicsTest, MeshWithBadIndicesIsRefused) {
    LogCapture log;
    auto* mesh = engine.CreateObject("rock")->AddComponent<MeshCollider>();
    // The three refusals differ: index 3 is past the last of three vertices, two indices do not
    // make a triangle, and -1 is negative.
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}));
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}));
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, -1, 2}));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(mesh->Triangles().empty());
    Step();  // an empty mesh builds no shape, and says so
    // The ray would pass through the triangle of the refused meshes, so a miss shows that none of
    // it was kept.
    EXPECT_FALSE(world.Raycast({0.2f, 0.2f, -1}, {0, 0, 1}));
}

TEST_F(PhysicsTest, MeshOnADynamicBodyIsLeftOutWithAnError) {
    LogCapture log;
    Object* o = engine.CreateObject("crate");
    o->AddComponent<Body>();
    // The mesh itself is valid, so SetMesh accepts it. The conflict with the dynamic body comes
    // out only when a step builds the shape.
    ASSERT_TRUE(o->AddComponent<MeshCollider>()->SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2}));
    Step(2);
    EXPECT_TRUE(log.Contains("cannot move with a dynamic body"));
    EXPECT_EQ(world.ColliderCount(), 0u);
    EXPECT_LT(o->Position().y, 0.0f);  // still falls as a body
}

TEST_F(PhysicsTest, ChangingASizeRebuildsTheShapeAtTheNextStep) {
    Object* crate = Box("crate", {0, 0, 5}, {1, 1, 1});
    Step();
    crate->GetComponent<BoxCollider>()->size = {1, 1, 4};
    crate->GetComponent<BoxCollider>()->center = {0, 0, 1};
    // No step has run since the edit, so the ray still meets the old near face at 5 - 0.5. After
    // the step the centre is at 6 with a half length of 2, which puts the face at 4.
    EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-3f);
    Step();
    EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.0f, 1e-3f);
}

struct CapsuleCase {
    int direction;
    Vec3 rayOrigin;
    float expectedDistance;
};

class Capsules : public PhysicsTest, public ::testing::WithParamInterface<CapsuleCase> {};

TEST_P(Capsules, LieAlongTheirDirectionWithHeightCountingTheCaps) {
    auto* capsule = Ball("unused", {0, 0, 0}, 0.1f)->GetComponent<SphereCollider>();
    capsule->SetEnabled(false);
    Object* o = engine.CreateObject("capsule");
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = 0.5f;
    c->height = 4;
    c->direction = GetParam().direction;
    Step();
    Vec3 origin = GetParam().rayOrigin;
    // The direction is as long as the origin is far, 10, yet the distance is expected in world
    // units. With the caps counted the capsule reaches 2 along its axis, so a ray along it travels
    // 8; from the side it stops at the radius, after 9.5.
    auto hit = world.Raycast(origin, -origin);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, GetParam().expectedDistance, 5e-3f);  // Bullet's convex ray cast is this close
}

INSTANTIATE_TEST_SUITE_P(Axes, Capsules,
                         ::testing::Values(CapsuleCase{0, {10, 0, 0}, 8}, CapsuleCase{0, {0, 10, 0}, 9.5f},
                                           CapsuleCase{1, {0, 10, 0}, 8}, CapsuleCase{2, {0, 0, 10}, 8},
                                           CapsuleCase{2, {10, 0, 0}, 9.5f}),
                         [](const auto& info) {
                             const Vec3 o = info.param.rayOrigin;
                             // The direction indexes the letters of the literal, so 0, 1 and 2
                             // become X, Y and Z. The ray's axis is added because two cases can
                             // share a direction and test names must be unique.
                             return std::string("Axis") + "XYZ"[info.param.direction] + "RayFrom" +
                                    (o.x != 0 ? "X" : o.y != 0 ? "Y" : "Z");
                         });

TEST_F(PhysicsTest, ConvexHullOfPointsIsHitOnItsFaces) {
    Object* o = engine.CreateObject("wedge");
    o->localPosition = {0, 0, 5};
    o->AddComponent<ConvexCollider>()->SetPoints(
        {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {-1, 2, -1}, {1, 2, -1}, {0, 0, std::nanf("")}});
    Step();
    // The point with a NaN coordinate is dropped and the other six still make the hull.
    EXPECT_EQ(o->GetComponent<ConvexCollider>()->Points().size(), 6u);
    // The slope falls from y = 2 at local z = -1 to 0 at z = 1. World z = 4.5 is local -0.5, a
    // quarter of the way down, so the height is 1.5.
    auto top = world.Raycast({0, 10, 4.5f}, {0, -1, 0});
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->point.y, 2 * 0.75f, 0.06f);  // the slope, within the hull's margin
}

} // namespace
