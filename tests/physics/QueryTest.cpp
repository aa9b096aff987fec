#include <algorithm>
#include <cmath>
#include <limits>

#include "PhysicsFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "tests/support/CaseName.h"

using namespace af;
using namespace af::test;

namespace {

class Rays : public PhysicsTest {
protected:
    void SetUp() override {
        near = Box("near", {5, 0, 0}, {1, 1, 1}, 10);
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
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    ExpectNear(hit->point, {4.5f, 0, 0}, 1e-3f);
    ExpectNear(hit->normal, {-1, 0, 0}, 1e-3f);
}

struct RayCase {
    const char* what;
    float maxDistance;
    QueryFilter filter;
    const char* expected;  // object name, or nullptr for a miss
};

class RayFilters : public Rays, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayFilters, RespectMaxDistanceTriggersAndLayers) {
    far->layer = 3;
    auto hit = world.Raycast({0, 0, 0}, {1, 0, 0}, GetParam().maxDistance, GetParam().filter);
    if (!GetParam().expected) {
        EXPECT_FALSE(hit) << GetParam().what << " hit " << hit->collider->GetObject().Name();
        return;
    }
    ASSERT_TRUE(hit) << GetParam().what;
    EXPECT_EQ(hit->collider->GetObject().Name(), GetParam().expected) << GetParam().what;
}

const float Inf = std::numeric_limits<float>::infinity();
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

TEST_F(Rays, BadArgumentsMissWithALoggedWarning) {
    LogCapture log;
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, -1));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, std::nanf("")));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains("ray cast"));
}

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
    const Vec3 samples[] = {{0.3f, 0, 0.2f}, {1.7f, 0, 1.9f}, {-13.1f, 0, 7.6f}, {19.0f, 0, -19.0f}, {5.5f, 0, -3.25f}};
    for (const Vec3& s : samples) {
        auto hit = world.Raycast({s.x, 50, s.z}, {0, -1, 0});
        ASSERT_TRUE(hit) << "at " << s.x << ", " << s.z;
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
    EXPECT_EQ(names, GetParam().expected);
}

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
    engine.Find("rock")->layer = 7;
    found = world.OverlapSphere({2, 0, 0}, 1.6f, {~LayerBit(7), false});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetObject().Name(), "crate");
}

} // namespace
