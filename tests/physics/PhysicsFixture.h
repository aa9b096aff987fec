#pragma once
// A fresh engine and physics world per test, with builders for the usual props.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"

namespace af::test {

inline void ExpectNear(const Vec3& a, const Vec3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Writes down every entry hook it receives.
class Recorder : public Component {
public:
    std::vector<Collider*> triggers;
    std::vector<Collision> collisions;
    std::function<void()> onEntry;

protected:
    void OnTriggerEntered(Collider& other) override {
        triggers.push_back(&other);
        if (onEntry) onEntry();
    }
    void OnCollisionEntered(const Collision& collision) override {
        collisions.push_back(collision);
        if (onEntry) onEntry();
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine;
    PhysicsWorld& world = engine.AddService<PhysicsWorld>();

    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) engine.Frame(engine.time.fixedDeltaTime);
    }

    // A box; mass 0 makes it static.
    Object* Box(const std::string& name, const Vec3& position, const Vec3& size, float mass = 0) {
        Object* o = engine.CreateObject(name);
        o->localPosition = position;
        o->AddComponent<BoxCollider>()->size = size;
        if (mass > 0) o->AddComponent<Body>()->SetMass(mass);
        return o;
    }
    // A static slab whose top is at y = 0.
    Object* Ground() { return Box("ground", {0, -0.5f, 0}, {100, 1, 100}); }

    Object* Ball(const std::string& name, const Vec3& position, float radius, float mass = 0) {
        Object* o = engine.CreateObject(name);
        o->localPosition = position;
        o->AddComponent<SphereCollider>()->radius = radius;
        if (mass > 0) o->AddComponent<Body>()->SetMass(mass);
        return o;
    }
};

} // namespace af::test
