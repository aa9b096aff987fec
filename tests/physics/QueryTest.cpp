/*
 * Checks the spatial queries against scenes whose answers can be worked out by hand: single and
 * batched ray casts, sphere overlaps, a segment test on plain bounds, and a body's world bounds.
 * Fixtures place named objects and run one Step before a test queries the world, and hits are
 * mostly compared by object name. Parameter tables hold the cases, with a null expected name
 * meaning a miss. Layer, ignore and enabled changes made after that Step are queried without
 * another one, so the tests also require queries to see such changes at once.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "tests/support/CaseName.h"

using namespace af;
using namespace af::test;

namespace {

// A row of targets along +X as seen from the origin: the trigger's surface begins at 1.5, the near
// box at 4.5 and the far box at 9.5. The distances and reaches in the tests below follow from
// these three numbers.
class Rays : public PhysicsTest {
protected:
    void SetUp() override {
        near = Box("near", {5, 0, 0}, {1, 1, 1}, 10);
        // The near box has a body, so without this the Step below would let it start falling off
        // the ray's line.
        near->GetComponent<Body>()->SetUseGravity(false);
        far = Box("far", {10, 0, 0}, {1, 1, 1});
        zone = Ball("zone", {2, 0, 0}, 0.5f);
        zone->GetComponent<SphereCollider>()->isTrigger = true;
        Step();
    }
    Object* near = nullptr;
    Object* far = nullptr;
    Object* zone = nullptr;
};

TEST_F(Rays, HitTheFirstColliderWithPointNormalDistanceAndBody) {
    auto hit = world.Raycast({0, 0, 0}, {3, 0, 0});  // not normalised on purpose
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetObject(), near);
    EXPECT_EQ(hit->body, near->GetComponent<Body>());
    // The distance is in world units whatever the direction's length: the face is at 5 - 0.5 =
    // 4.5, not the 1.5 that counting in lengths of the given vector would yield. The trigger at
    // 1.5 is not reported because the default filter leaves triggers out.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    ExpectNear(hit->point, {4.5f, 0, 0}, 1e-3f);
    ExpectNear(hit->normal, {-1, 0, 0}, 1e-3f);
}

struct RayCase {
    const char* what;
    float maxDistance;
    // The table fills this in the order layer mask, then whether triggers count; the object to
    // ignore comes third and stays at its default here.
    QueryFilter filter;
    const char* expected;  // object name, or nullptr for a miss
};

class RayFilters : public Rays, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayFilters, RespectMaxDistanceTriggersAndLayers) {
    // Set after the fixture's Step with no further one, so the cast has to use the object's
    // current layer. The near box and the trigger stay on layer 0, which is what lets a mask tell
    // the far box apart.
    far->layer = 3;
    auto hit = world.Raycast({0, 0, 0}, {1, 0, 0}, GetParam().maxDistance, GetParam().filter);
    if (!GetParam().expected) {
        // The streamed message is evaluated only when the expectation fails, that is when there is
        // a hit, so reading through the optional here never touches an empty one.
        EXPECT_FALSE(hit) << GetParam().what << " hit " << hit->collider->GetObject().Name();
        return;
    }
    ASSERT_TRUE(hit) << GetParam().what;
    EXPECT_EQ(hit->collider->GetObject().Name(), GetParam().expected) << GetParam().what;
}

const float Inf = std::numeric_limits<float>::infinity();
// The reaches 4.4 and 4.6 bracket the near box's face at 4.5, and 1.0 ends before the trigger's
// surface at 1.5. The descriptions contain spaces, which gtest does not accept in case names, so
// cases are named by index and the description appears in failure messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayFilters,
    ::testing::Values(RayCase{"short of the first box", 4.4f, {}, nullptr},
                      RayCase{"just reaching it", 4.6f, {}, "near"},
                      RayCase{"triggers asked for", Inf, {AllLayers, true}, "zone"},
                      RayCase{"trigger asked for but out of reach", 1.0f, {AllLayers, true}, nullptr},
                      RayCase{"first box's layer masked out", Inf, {~LayerBit(0) , false}, "far"},
                      RayCase{"only layer 3", Inf, {LayerBit(3), true}, "far"},
                      RayCase{"no layer at all", Inf, {0, true}, nullptr}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A zero direction, a negative reach and a NaN reach each give a miss and exactly one warning. The
// capture has to exist before the first cast for the count of three to hold.
TEST_F(Rays, BadArgumentsMissWithALoggedWarning) {
    LogCapture log;
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, -1));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, std::nanf("")));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains("ray cast"));
}

// No Step runs between the switch and the cast, in either direction: queries must follow the
// enabled state immediately, even though the simulation only reacts at its next step.
TEST_F(Rays, DisabledColliderIsMissedAtOnce) {
    near->GetComponent<BoxCollider>()->SetEnabled(false);
    auto hit = world.Raycast({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetObject(), far);
    near->GetComponent<BoxCollider>()->SetEnabled(true);
    hit = world.Raycast({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetObject(), near);
}

// A tank of two parts (a hull on the body's object, a turret on a child) in front of a wall.
class IgnoredTree : public PhysicsTest {
protected:
    // Along Z the hull spans -1..1, the turret -0.5..0.5 and the wall 5.5..6.5; in height the
    // turret spans 1.1..2.1. The wall reaches up to y = 2, so a ray at the turret's height of 1.6
    // still meets it once the turret is passed by.
    void SetUp() override {
        tank = Box("tank", {0, 0, 0}, {2, 2, 2}, 20);
        tank->GetComponent<Body>()->SetUseGravity(false);
        turret = engine.CreateObject("turret", tank);
        turret->localPosition = {0, 1.6f, 0};
        turret->AddComponent<BoxCollider>()->size = {1, 1, 1};
        wall = Box("wall", {0, 0, 6}, {4, 4, 1});
        Step();
    }
    Object* tank = nullptr;
    Object* turret = nullptr;
    Object* wall = nullptr;
};

struct IgnoreCase {
    const char* name;
    Vec3 origin;           // the ray goes along +Z
    const char* ignored;   // object name, or nullptr
    const char* expected;  // object name, or nullptr for a miss
    // Read only for a hit; rows that expect a miss put 0 here.
    float distance;
};

class IgnoreCases : public IgnoredTree, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(IgnoreCases, PassByTheObjectAndItsChildrenInOneCast) {
    const IgnoreCase& c = GetParam();
    QueryFilter filter;
    // The table holds names because its rows exist before the fixture has created any object; the
    // name is resolved once the scene is there.
    filter.ignore = c.ignored ? engine.Find(c.ignored) : nullptr;
    // The counter shows how the ignoring is done: casting again from behind each ignored hit would
    // find the same wall but raise the count by more than one.
    const std::uint64_t before = world.RayCount();
    auto hit = world.Raycast(c.origin, {0, 0, 1}, 100, filter);
    EXPECT_EQ(world.RayCount(), before + 1);
    if (!c.expected) {
        EXPECT_FALSE(hit) << "hit " << hit->collider->GetObject().Name();
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetObject().Name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
}

// From z = -5 the hull is 4 away, the turret 4.5 and the wall 10.5. Ignoring works downwards only:
// naming the tank also skips its turret, while naming the turret leaves the hull in place. In the
// last row nothing lies behind the ignored wall, so the ray misses.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreCases,
    ::testing::Values(IgnoreCase{"HullFirst", {0, 0, -5}, nullptr, "tank", 4},
                      IgnoreCase{"TankPassedBy", {0, 0, -5}, "tank", "wall", 10.5f},
                      IgnoreCase{"TurretFirst", {0, 1.6f, -5}, nullptr, "turret", 4.5f},
                      IgnoreCase{"ChildOfTheTankPassedBy", {0, 1.6f, -5}, "tank", "wall", 10.5f},
                      IgnoreCase{"OnlyTheTurretPassedBy", {0, 1.6f, -5}, "turret", "wall", 10.5f},
                      IgnoreCase{"TheHullStaysWhenOnlyItsTurretIsIgnored", {0, 0, -5}, "turret", "tank", 4},
                      IgnoreCase{"FromInsideTheHull", {0, 0, 0}, "tank", "wall", 5.5f},
                      IgnoreCase{"StaticGeometryIgnored", {0, 0, 3}, "wall", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IgnoredTree, TheBlastOverlapPassesByTheIgnoredTreeToo) {
    QueryFilter filter;
    filter.ignore = tank;
    std::vector<std::string> names;
    for (Collider* c : world.OverlapSphere({0, 1, 3}, 3, filter)) names.push_back(c->GetObject().Name());
    EXPECT_EQ(names, std::vector<std::string>{"wall"});
    // The same sphere without a filter touches three colliders, which proves the filter did the
    // excluding: the hull is 2 from its centre, the turret and the wall about 2.5, all within the
    // radius of 3.
    EXPECT_EQ(world.OverlapSphere({0, 1, 3}, 3).size(), 3u);
}

// Long rays that pass close by a box's edge: the default convex ray test of the physics library
// reported the first as a hit (on a house 86 m away that the ray passes 43 cm beside), which
// made a computer tank see a wall where there was none.
struct GrazingCase {
    const char* name;
    Vec3 origin, direction;
    bool hits;
    float distance;
};

class GrazingRays : public PhysicsTest, public ::testing::WithParamInterface<GrazingCase> {};

TEST_P(GrazingRays, MeetABoxOnlyWhereItIs) {
    Object* house = engine.CreateObject("house");
    house->localPosition = {16.28f, -0.49f, -110.01f};
    // With this yaw the 8.84 side lies almost along X, the direction of the straight rays. The
    // centre offset is on the turning axis, so the box's middle stays above the object's position,
    // at a height of 2.54.
    house->localRotation = Quat::Euler(0, 86.02f, 0);
    auto* box = house->AddComponent<BoxCollider>();
    box->size = {11.55f, 6.06f, 8.84f};
    box->center = {0, 3.03f, 0};
    Step();
    const GrazingCase& c = GetParam();
    auto hit = world.Raycast(c.origin, c.direction, 100);
    ASSERT_EQ(hit.has_value(), c.hits);
    if (c.hits) {
        EXPECT_NEAR(hit->distance, c.distance, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrazingRays,
    ::testing::Values(GrazingCase{"PassesFortyThreeCentimetresBeside", {-60.4835f, 4.0339f, -134.5975f},
                                  {0.974388f, -0.027105f, 0.223234f}, false, 0},
                      GrazingCase{"TheSameLineFiveMetresOn", {-55.612f, 3.8984f, -133.4813f},
                                  {0.974388f, -0.027105f, 0.223234f}, false, 0},
                      GrazingCase{"StraightAtItsMiddle", {-60, 2, -110.01f}, {1, 0, 0}, true, 71.85f},
                      GrazingCase{"NearItsCorner", {-60, 2, -105.01f}, {1, 0, 0}, true, 71.50f}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch of rays gives what each ray gives alone, whatever lies around them: terrain, props,
// a body of two parts, a trigger, and rays that start inside things or cannot be cast at all.
TEST_F(IgnoredTree, ABatchAnswersEachRayAsItWouldBeAnsweredAlone) {
    Object* terrain = engine.CreateObject("terrain");
    terrain->localPosition = {-20, -3, -20};
    const int n = 21;
    std::vector<float> heights(n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            heights[static_cast<size_t>(r * n + c)] = std::sin(0.7f * static_cast<float>(c)) * std::cos(0.4f * static_cast<float>(r));
    ASSERT_TRUE(terrain->AddComponent<HeightfieldCollider>()->SetHeights(n, n, 2.0f, heights));
    Box("crate", {3, -1.5f, 1}, {1, 1, 1});
    Object* zone = Ball("zone", {-3, 0, 0}, 2);
    zone->GetComponent<SphereCollider>()->isTrigger = true;
    Step();

    std::vector<RayQuery> rays;
    // Steps of 0.5 and 1 are exact in floating point, so both end values are included: 17 by 5, or
    // 85 rays. Some start inside the hull or the trigger.
    for (float x = -4; x <= 4; x += 0.5f)
        for (float z = -2; z <= 2; z += 1) rays.push_back({{x, 0.5f, z}, {0, -1, 0}, 4});  // down, like wheels
    rays.push_back({{0, 1.6f, -5}, {0, 0, 1}, 20});       // through the turret to the wall
    rays.push_back({{0, 0, 0}, {0.3f, -1, 0.2f}, 10});    // from inside the hull
    rays.push_back({{-3, 3, 0}, {0, -1, 0}, 10});         // through the trigger
    rays.push_back({{0, 0, 0}, {0, 0, 0}, 10});           // no direction: nothing
    rays.push_back({{0, 0, 0}, {1, 0, 0}, -1});           // negative reach: nothing
    for (QueryFilter filter : {QueryFilter{}, QueryFilter{AllLayers, true}, QueryFilter{AllLayers, false, tank}}) {
        LogCapture log;
        std::vector<std::optional<RayHit>> batch;
        const std::uint64_t before = world.RayCount();
        world.Raycasts(rays, batch, filter);
        // Must be checked before the loop below, whose single casts raise the same counter.
        EXPECT_EQ(world.RayCount() - before, rays.size() - 2) << "the two unusable rays are not cast";
        ASSERT_EQ(batch.size(), rays.size());
        int hits = 0;
        for (size_t i = 0; i < rays.size(); ++i) {
            std::optional<RayHit> alone = world.Raycast(rays[i].origin, rays[i].direction, rays[i].maxDistance, filter);
            // Stops the test on a mismatch, since the lines below read both results.
            ASSERT_EQ(batch[i].has_value(), alone.has_value()) << "ray " << i;
            if (!alone) continue;
            ++hits;
            EXPECT_EQ(batch[i]->collider, alone->collider) << "ray " << i;
            EXPECT_EQ(batch[i]->body, alone->body) << "ray " << i;
            // Compared exactly, with no tolerance: a batch has to yield the very same number as a
            // single cast.
            EXPECT_EQ(batch[i]->distance, alone->distance) << "ray " << i;
            EXPECT_EQ(batch[i]->normal.y, alone->normal.y) << "ray " << i;
        }
        // Guards against the comparison passing merely because nearly everything missed in both
        // ways.
        EXPECT_GT(hits, 40);
        EXPECT_EQ(log.Lines().size(), 4u) << "each unusable ray warns, in the batch and alone";
    }
}

struct SegmentCase {
    const char* name;
    Vec3 origin, direction;
    float length, slack;
    bool meets;
};

// Tests plain geometry, so it needs neither an engine nor a world.
class SegmentAgainstBox : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentAgainstBox, MeetsItOnlyWithinItsLengthAndSlack) {
    const Bounds box{{-1, -1, -1}, {1, 1, 1}};
    const SegmentCase& c = GetParam();
    EXPECT_EQ(box.MetBySegment(c.origin, c.direction, c.length, c.slack), c.meets);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentAgainstBox,
    ::testing::Values(SegmentCase{"Through", {-5, 0, 0}, {1, 0, 0}, 10, 0, true},
                      SegmentCase{"ShortOfIt", {-5, 0, 0}, {1, 0, 0}, 3.9f, 0, false},
                      SegmentCase{"JustReachingIt", {-5, 0, 0}, {1, 0, 0}, 4.1f, 0, true},
                      SegmentCase{"PointingAway", {-5, 0, 0}, {-1, 0, 0}, 10, 0, false},
                      SegmentCase{"FromInside", {0.5f, 0.5f, 0}, {0, 0, 1}, 0.1f, 0, true},
                      SegmentCase{"ParallelOutside", {-5, 1.2f, 0}, {1, 0, 0}, 10, 0, false},
                      SegmentCase{"ParallelWithinTheSlack", {-5, 1.2f, 0}, {1, 0, 0}, 10, 0.3f, true},
                      SegmentCase{"DiagonalPastACorner", {-3, 0, 0}, {0.6f, 0, 0.8f}, 10, 0, false},
                      SegmentCase{"DiagonalThroughACorner", {-3, 0, -2.5f}, {0.6f, 0, 0.8f}, 10, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IgnoredTree, ABodysBoundsHoldAllItsPartsAndVanishWithIt) {
    Body* body = tank->GetComponent<Body>();
    std::optional<Bounds> bounds = body->WorldBounds();
    ASSERT_TRUE(bounds);
    // The hull spans -1..1, the turret's top is at 2.1; a few centimetres of margin allowed.
    ExpectNear(bounds->min, {-1, -1, -1}, 0.1f);
    ExpectNear(bounds->max, {1, 2.1f, 1}, 0.1f);
    // The bounds must be gone right away, without a Step in between.
    body->SetEnabled(false);
    EXPECT_FALSE(body->WorldBounds());
}

TEST_F(PhysicsTest, RaysHitTrianglesOfAMeshFromEitherSide) {
    Object* wall = engine.CreateObject("wall");
    wall->localPosition = {0, 0, 5};
    ASSERT_TRUE(wall->AddComponent<MeshCollider>()->SetMesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 1, 2}));
    Step();
    auto front = world.Raycast({0, 0, 0}, {0, 0, 1});
    auto back = world.Raycast({0, 0, 10}, {0, 0, -1});
    ASSERT_TRUE(front && back);
    EXPECT_NEAR(front->distance, 5, 1e-3f);
    EXPECT_NEAR(back->distance, 5, 1e-3f);
    // The normal faces the ray's origin on either side. The vertex order gives the triangle a
    // geometric normal of +Z, so for this ray it has to be turned round.
    ExpectNear(front->normal, {0, 0, -1}, 1e-3f);
    ExpectNear(back->normal, {0, 0, 1}, 1e-3f);
}

TEST_F(PhysicsTest, HeightfieldSurfaceMatchesHeightAt) {
    Object* terrain = engine.CreateObject("terrain");
    terrain->localPosition = {-20, 1, -20};
    const int n = 21;
    std::vector<float> heights(n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            heights[static_cast<size_t>(r * n + c)] = 3 * std::sin(0.7f * static_cast<float>(c)) +
                                                      2 * std::cos(0.45f * static_cast<float>(r));
    auto* field = terrain->AddComponent<HeightfieldCollider>();
    ASSERT_TRUE(field->SetHeights(n, n, 2.0f, heights));
    Step();
    // Points chosen off the 2-unit grid, so the surface between samples is compared too; (19, -19)
    // falls in cells at the terrain's border.
    const Vec3 samples[] = {{0.3f, 0, 0.2f}, {1.7f, 0, 1.9f}, {-13.1f, 0, 7.6f}, {19.0f, 0, -19.0f}, {5.5f, 0, -3.25f}};
    for (const Vec3& s : samples) {
        auto hit = world.Raycast({s.x, 50, s.z}, {0, -1, 0});
        ASSERT_TRUE(hit) << "at " << s.x << ", " << s.z;
        // HeightAt takes coordinates local to the terrain, hence the +20 that undoes its position,
        // and returns a local height, hence the 1 for its own elevation.
        float expected = 1 + field->HeightAt(s.x + 20, s.z + 20);
        EXPECT_NEAR(hit->point.y, expected, 2e-3f) << "at " << s.x << ", " << s.z;
        EXPECT_EQ(hit->body, nullptr);
    }
}

struct OverlapCase {
    Vec3 centre;
    float radius;
    std::vector<std::string> expected;  // by object name, in creation order
};

class OverlapScene : public PhysicsTest {
protected:
    void SetUp() override {
        Box("crate", {0, 0, 0}, {1, 1, 1}, 5)->GetComponent<Body>()->SetUseGravity(false);
        Ball("rock", {4, 0, 0}, 1);
        Object* zone = Ball("zone", {0, 0, 4}, 1);
        zone->GetComponent<SphereCollider>()->isTrigger = true;
        // One body, two parts: listed per collider, each once.
        Object* tank = engine.CreateObject("tank");
        tank->localPosition = {-6, 0, 0};
        tank->AddComponent<Body>()->SetUseGravity(false);
        // The rear part is created first, and the expected lists rely on that order.
        for (float z : {-1.0f, 1.0f}) {
            Object* part = engine.CreateObject(z < 0 ? "tank-rear" : "tank-front", tank);
            part->localPosition = {0, 0, z};
            part->AddComponent<BoxCollider>();
        }
        Step();
    }
};

class Overlap : public OverlapScene, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(Overlap, FindsCollidersInsideOnceAndNothingOutside) {
    std::vector<std::string> names;
    for (Collider* c : world.OverlapSphere(GetParam().centre, GetParam().radius)) names.push_back(c->GetObject().Name());
    // Comparing whole lists also catches a collider reported twice or out of creation order.
    EXPECT_EQ(names, GetParam().expected);
}

// From x = 2 the rock's surface is 1 away and the crate's 1.5, so radii 0.9, 1.4 and 1.6 find
// none, one and both. The first row's sphere lies entirely within the crate, which still counts as
// overlapping.
INSTANTIATE_TEST_SUITE_P(
    Spheres, Overlap,
    ::testing::Values(OverlapCase{{0, 0, 0}, 0.1f, {"crate"}},
                      OverlapCase{{2, 0, 0}, 1.4f, {"rock"}},  // the crate's face is 1.5 away
                      OverlapCase{{2, 0, 0}, 1.6f, {"crate", "rock"}},
                      OverlapCase{{2, 0, 0}, 0.9f, {}},
                      OverlapCase{{0, 0, 4}, 0.5f, {}},  // triggers are left out by default
                      OverlapCase{{-6, 0, 0}, 3, {"tank-rear", "tank-front"}},
                      OverlapCase{{-6, 0, 1.2f}, 0.3f, {"tank-front"}},
                      OverlapCase{{0, 50, 0}, 5, {}}),
    [](const auto& info) {
        const Vec3 c = info.param.centre;
        return "Radius" + af::test::NumberName(info.param.radius) + "At" + af::test::NumberName(c.x) + "_" +
               af::test::NumberName(c.y) + "_" + af::test::NumberName(c.z);
    });

TEST_F(OverlapScene, CanIncludeTriggersAndFilterLayers) {
    std::vector<Collider*> found = world.OverlapSphere({0, 0, 4}, 0.5f, {AllLayers, true});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetObject().Name(), "zone");
    // The sphere below finds both crate and rock when unfiltered, so moving the rock to its own
    // layer and masking that out must leave the crate alone.
    engine.Find("rock")->layer = 7;
    found = world.OverlapSphere({2, 0, 0}, 1.6f, {~LayerBit(7), false});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetObject().Name(), "crate");
}

} // namespace
