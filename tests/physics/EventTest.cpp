#include "PhysicsFixture.h"
#include "platform/engine/Object.h"

using namespace af;
using namespace af::test;

namespace {

TEST_F(PhysicsTest, CollisionEntryReachesBothSidesOnceWithTheOthersDetails) {
    Object* ground = Ground();
    Object* crate = Box("crate", {0, 3, 0}, {1, 1, 1}, 20);
    auto* groundLog = ground->AddComponent<Recorder>();
    auto* crateLog = crate->AddComponent<Recorder>();
    Step(150);  // falls for ~0.7 s, then rests on the ground for the rest
    ASSERT_EQ(crateLog->collisions.size(), 1u);
    ASSERT_EQ(groundLog->collisions.size(), 1u);
    const Collision& onCrate = crateLog->collisions[0];
    EXPECT_EQ(onCrate.collider, ground->GetComponent<BoxCollider>());
    EXPECT_EQ(onCrate.body, nullptr);
    EXPECT_EQ(onCrate.object, ground);
    EXPECT_EQ(onCrate.thisCollider, crate->GetComponent<BoxCollider>());
    ASSERT_FALSE(onCrate.contacts.empty());
    for (const ContactPoint& p : onCrate.contacts) {
        EXPECT_GT(p.normal.y, 0.99f);  // from the ground towards the crate
        EXPECT_NEAR(p.point.y, 0, 0.05f);
    }
    EXPECT_LT(onCrate.relativeVelocity.y, -5.0f);  // it met the ground at ~7 m/s
    EXPECT_GT(onCrate.impulse.y, 0.0f);
    const Collision& onGround = groundLog->collisions[0];
    EXPECT_EQ(onGround.body, crate->GetComponent<Body>());
    EXPECT_EQ(onGround.collider, crate->GetComponent<BoxCollider>());
    EXPECT_LT(onGround.contacts.front().normal.y, -0.99f);
    EXPECT_GT(onGround.relativeVelocity.y, 5.0f);
    EXPECT_TRUE(groundLog->triggers.empty());
}

TEST_F(PhysicsTest, EntryHappensAgainOnlyAfterThePairSeparates) {
    Ground();
    Object* crate = Box("crate", {0, 1, 0}, {1, 1, 1}, 20);
    auto* log = crate->AddComponent<Recorder>();
    Step(100);
    EXPECT_EQ(log->collisions.size(), 1u);
    crate->SetPosition({0, 3, 0});  // lifted clear, then dropped again
    Step(100);
    EXPECT_EQ(log->collisions.size(), 2u);
}

TEST_F(PhysicsTest, CollisionReachesTheColliderObjectAndTheBodyObjectOncePerPair) {
    Ground();
    Object* tank = engine.CreateObject("tank");
    tank->localPosition = {0, 2, 0};
    tank->AddComponent<Body>()->SetMass(1000);
    auto* tankLog = tank->AddComponent<Recorder>();
    Object* left = engine.CreateObject("left-track", tank);
    left->localPosition = {-1, 0, 0};
    left->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 3};
    auto* leftLog = left->AddComponent<Recorder>();
    Object* right = engine.CreateObject("right-track", tank);
    right->localPosition = {1, 0, 0};
    right->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 3};
    Step(100);
    // Two tracks on the ground: two pairs, each heard by its track and by the body's object.
    ASSERT_EQ(leftLog->collisions.size(), 1u);
    EXPECT_EQ(leftLog->collisions[0].thisCollider, left->GetComponent<BoxCollider>());
    ASSERT_EQ(tankLog->collisions.size(), 2u);
    EXPECT_NE(tankLog->collisions[0].thisCollider, tankLog->collisions[1].thisCollider);
}

TEST_F(PhysicsTest, TriggerEntryReachesBothSidesAndDoesNotStopAnything) {
    Object* zone = Ball("zone", {0, 0, 0}, 2);
    zone->GetComponent<SphereCollider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<Recorder>();
    Object* ball = Ball("ball", {0, 5, 0}, 0.5f, 1);
    auto* ballLog = ball->AddComponent<Recorder>();
    Step(100);
    EXPECT_LT(ball->Position().y, -10.0f);  // fell straight through
    ASSERT_EQ(zoneLog->triggers.size(), 1u);
    EXPECT_EQ(zoneLog->triggers[0], ball->GetComponent<SphereCollider>());
    ASSERT_EQ(ballLog->triggers.size(), 1u);
    EXPECT_EQ(ballLog->triggers[0], zone->GetComponent<SphereCollider>());
    EXPECT_TRUE(zoneLog->collisions.empty());
    EXPECT_TRUE(ballLog->collisions.empty());
}

TEST_F(PhysicsTest, TriggerCarriedByABodyMeetsOtherBodiesButNotStaticGeometryNorItsOwnBody) {
    Ground();
    Object* tank = Box("tank", {0, 0.5f, 0}, {2, 1, 3}, 500);
    auto* tankLog = tank->AddComponent<Recorder>();
    Object* sensor = engine.CreateObject("sensor", tank);
    sensor->AddComponent<SphereCollider>()->radius = 3;
    sensor->GetComponent<SphereCollider>()->isTrigger = true;
    Object* rock = Ball("rock", {0, 0.5f, 2.8f}, 0.5f);       // static
    Object* other = Box("other", {2.5f, 0.5f, 0}, {1, 1, 1}, 50);  // a body
    for (bool stationary : {false, true}) {  // the map's triggers (a breakable fence)
        Object* fence = Box(stationary ? "fence" : "gate", {stationary ? -2.5f : 0.0f, 0.5f, -2.5f}, {1, 1, 0.2f});
        fence->GetComponent<BoxCollider>()->isTrigger = true;
        fence->GetComponent<BoxCollider>()->stationary = stationary;
    }
    Step(10);
    // The sensor overlaps the ground, the rock, two triggers of the map, the other body and the
    // tank's own box: a moving sensor looks for bodies only, so the tank hears just the other one.
    std::vector<Collider*> heard = tankLog->triggers;
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], other->GetComponent<BoxCollider>());
    EXPECT_EQ(std::find(heard.begin(), heard.end(), rock->GetComponent<SphereCollider>()), heard.end());
    EXPECT_EQ(std::find(heard.begin(), heard.end(), tank->GetComponent<BoxCollider>()), heard.end());
}

// The map's triggers sleep like the rest of the map, yet a body that moves into one is heard, and
// so is one already at rest inside one that appears around it.
TEST_F(PhysicsTest, AStationaryTriggerHearsBodiesMovingInAndOneRestingWhereItAppears) {
    Ground();
    Object* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    Step(200);
    ASSERT_TRUE(crate->GetComponent<Body>()->IsSleeping());
    auto stationaryTrigger = [&](const char* name, const Vec3& at) {
        Object* o = Box(name, at, {2, 2, 2});
        o->GetComponent<BoxCollider>()->isTrigger = true;
        o->GetComponent<BoxCollider>()->stationary = true;
        return o->AddComponent<Recorder>();
    };
    Recorder* around = stationaryTrigger("around", {0, 0.5f, 0});
    Recorder* below = stationaryTrigger("below", {6, 1, 0});
    Object* ball = Ball("ball", {6, 6, 0}, 0.3f, 1);
    Step(120);
    ASSERT_EQ(around->triggers.size(), 1u);
    EXPECT_EQ(around->triggers[0], crate->GetComponent<BoxCollider>());
    ASSERT_EQ(below->triggers.size(), 1u);
    EXPECT_EQ(below->triggers[0], ball->GetComponent<SphereCollider>());
    EXPECT_NEAR(ball->Position().y, 0.3f, 0.05f) << "it fell through the trigger onto the ground";
}

// A prop broken during a physics step (a shell meets it on its way) leaves that step's
// simulation, stationary or not, as any object marked for destruction does.
TEST_F(PhysicsTest, MapGeometryMarkedForDestructionLeavesTheStepItWasMarkedIn) {
    struct Breaker : Component {
        std::vector<Object*> props;
        bool armed = false;
        void OnPhysicsStep() override {
            if (armed)
                for (Object* p : props) GetEngine().Destroy(p);
        }
    };
    struct Count : Component {
        PhysicsWorld* world = nullptr;
        size_t afterStep = 0;
        void OnFrame() override { afterStep = world->ColliderCount(); }
    };
    Ground()->GetComponent<BoxCollider>()->stationary = true;
    auto* breaker = engine.CreateObject("shell")->AddComponent<Breaker>();
    for (bool stationary : {false, true}) {
        Object* fence = Box(stationary ? "fence" : "crate", {stationary ? 3.0f : -3.0f, 0.5f, 0}, {1, 1, 1});
        fence->GetComponent<BoxCollider>()->stationary = stationary;
        breaker->props.push_back(fence);
    }
    auto* count = engine.CreateObject("count")->AddComponent<Count>();
    count->world = &world;
    Step();
    ASSERT_EQ(count->afterStep, 3u);
    breaker->armed = true;
    Step();
    EXPECT_EQ(count->afterStep, 1u) << "only the ground is left in the step the props were marked in";
    EXPECT_EQ(world.ColliderCount(), 1u);
}

// A body deep inside a large sphere trigger (a tank in the detection zone) stays inside without
// further entries; once it has left, coming back is a new entry.
TEST_F(PhysicsTest, ABodyCrossingALargeSphereTriggerEntersOnceEachTime) {
    Object* zone = Ball("zone", {0, 0, 0}, 20);
    zone->GetComponent<SphereCollider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<Recorder>();
    Object* crate = Box("crate", {-25, 0, 0}, {1, 1, 1}, 10);
    Body* body = crate->GetComponent<Body>();
    body->SetUseGravity(false);
    body->SetSleepingAllowed(false);
    body->SetVelocity({10, 0, 0});
    Step(250);  // 50 m: in at x = -20, deep inside, out at 20
    EXPECT_GT(crate->Position().x, 22);
    EXPECT_EQ(zoneLog->triggers.size(), 1u);
    body->SetVelocity({-10, 0, 0});
    Step(100);  // back in
    EXPECT_LT(crate->Position().x, 15);
    EXPECT_EQ(zoneLog->triggers.size(), 2u);
}

TEST_F(PhysicsTest, DestroyingObjectsInsideEntryHooksIsSafe) {
    Ground();
    Object* shell = Ball("shell", {0, 2, 0}, 0.1f, 5);
    Object* target = Box("target", {0, 0.5f, 0}, {1, 1, 1});
    auto* shellLog = shell->AddComponent<Recorder>();
    auto* targetLog = target->AddComponent<Recorder>();
    shellLog->onEntry = [&] { engine.Destroy(shell); };
    targetLog->onEntry = [&] { engine.Destroy(target); };
    Step(60);
    EXPECT_EQ(engine.Find("shell"), nullptr);
    EXPECT_EQ(engine.Find("target"), nullptr);
    Step(10);
    EXPECT_EQ(world.BodyCount(), 0u);
    EXPECT_EQ(world.ColliderCount(), 1u);  // the ground
}

TEST_F(PhysicsTest, DestroyedObjectLeavesTheWorld) {
    Object* crate = Box("crate", {0, 0, 5}, {1, 1, 1}, 5);
    crate->GetComponent<Body>()->SetUseGravity(false);
    Object* child = engine.CreateObject("plate", crate);
    child->localPosition = {0, 0, 1};
    child->AddComponent<BoxCollider>();
    Step();
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(world.BodyCount(), 1u);
    engine.Destroy(crate);
    // Gone for queries from the moment it is marked, before the frame ends.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
    Step();
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(world.BodyCount(), 0u);
    EXPECT_EQ(world.ColliderCount(), 0u);
}

TEST_F(PhysicsTest, DisablingAColliderTakesEffectAtTheNextStep) {
    Object* floor = Ground();
    Object* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    Step(200);  // long enough to fall asleep on it
    EXPECT_NEAR(crate->Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(crate->GetComponent<Body>()->IsSleeping());
    floor->GetComponent<BoxCollider>()->SetEnabled(false);
    Step(30);
    EXPECT_LT(crate->Position().y, -0.5f);
}

TEST_F(PhysicsTest, RemovingTheBodyComponentLeavesItsCollidersStatic) {
    Object* crate = Box("crate", {0, 5, 0}, {1, 1, 1}, 5);
    Step();
    engine.Destroy(crate->GetComponent<Body>());
    Step(50);
    EXPECT_EQ(world.BodyCount(), 0u);
    auto hit = world.Raycast({0, 20, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, nullptr);
    EXPECT_NEAR(hit->point.y, crate->Position().y + 0.5f, 1e-3f);
}

} // namespace
