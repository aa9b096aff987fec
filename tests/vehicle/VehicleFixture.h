/*
 * Builds the whole scene of a vehicle test in code: VehicleTest registers the physics world, an
 * ammunition table parsed from inline JSON, and templates for the shells and effects those rows
 * name. A test lays a ground, gets a TestTank from Tank, writes into its Command and calls Run to
 * step the engine. Results are read from the tank's body and gun, from a CollisionLog on a struck
 * object, or through Count, which finds copies by their Marker. The TestTank must live as long as
 * frames are run, because the drive controller holds only a raw pointer to its driver.
 */
#pragma once
// A fresh engine and physics world per test, a 30 t test tank built from kit parts only, and the
// grounds it drives on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/TankCommand.h"

namespace af::test {

// Tags the copies of the fixture's templates so that tests can count them.
class Marker : public Component {};

// Writes down the collisions it receives.
class CollisionLog : public Component {
public:
    std::vector<std::string> others;

protected:
    // A collision without an object still adds an entry, so the length of the list is the number
    // of collisions.
    void OnCollisionEntered(const Collision& c) override { others.push_back(c.object ? c.object->Name() : ""); }
};

struct TestTank {
    // What the test tells the tank, step after step (the tank's driver).
    std::shared_ptr<HeldCommand> driver = std::make_shared<HeldCommand>();
    TankCommand& Command() { return driver->command; }

    Object* root = nullptr;
    Body* body = nullptr;
    DriveController* drive = nullptr;
    GunController* gun = nullptr;
    Object* turret = nullptr;
    Object* mainGun = nullptr;
    Object* outlet = nullptr;

    float Yaw() const {  // heading in degrees, positive to the right of +Z
        Vec3 f = root->Forward();
        // With x before z, the angle is 0 along +Z and 90 along +X, unlike the usual order of
        // atan2.
        return std::atan2(f.x, f.z) * RadToDeg;
    }
};

inline constexpr float TankMass = 30000;
inline constexpr float TankMaxSpeed = 45;  // km/h

// Tests pick rows by index, so their order matters: 0 has unlimited ammunition, 1 depends on
// stock, 2 is the last. Projectile and effect names must match the templates registered in
// VehicleTest.
inline nlohmann::json TestAmmoDocument() {
    return nlohmann::json::parse(R"({"rows": [
      {"name": "Standard", "projectile": "TestShell", "velocity": 150, "recoilForce": 6000,
       "explosionPrefab": "TestBlast", "explosionForce": 300000, "explosionRadius": 5,
       "lifeTimeOfTheProjectile": 5, "fireSound": "fire", "groundSmoke": "TestDust",
       "muzzleSmoke": "TestMuzzle", "damageMultiplier": 0, "infinityAmmo": true},
      {"name": "Piercing", "projectile": "TestPiercer", "velocity": 200, "recoilForce": 8000,
       "explosionPrefab": "TestBlast", "explosionForce": 200000, "explosionRadius": 3,
       "lifeTimeOfTheProjectile": 4, "fireSound": "fire", "damageMultiplier": 60,
       "infinityAmmo": false, "price": 40},
      {"name": "Third", "projectile": "TestThird", "velocity": 100, "recoilForce": 0,
       "explosionPrefab": "TestBlast", "explosionForce": 0, "explosionRadius": 0,
       "lifeTimeOfTheProjectile": 2, "fireSound": "fire", "damageMultiplier": 0, "infinityAmmo": true}
    ]})");
}

class VehicleTest : public ::testing::Test {
protected:
    // Must stay ahead of the two references below: members are initialised in the order of
    // declaration, and both come from the engine.
    Engine engine;
    PhysicsWorld& world = engine.AddService<PhysicsWorld>();
    AmmoTable& ammo = engine.AdoptService<AmmoTable>(AmmoTable::FromJson(TestAmmoDocument(), "test ammo"));

    VehicleTest() {
        for (const char* shell : {"TestShell", "TestPiercer", "TestThird"})
            engine.RegisterTemplate(shell, [](Engine& e) {
                // Tests do not look for this name: a copy is called after its template, as in
                // "TestShell(Clone)".
                Object* o = e.CreateObject("shell");
                o->AddComponent<SphereCollider>()->radius = 0.1f;
                auto* b = o->AddComponent<Body>();
                b->SetMass(10);
                // At 150 m/s a shell covers its own width of 0.2 m in little over a millisecond;
                // without continuous collision it could pass through a thin box between two steps.
                b->SetContinuousCollision(true);
                o->AddComponent<Marker>();
                return o;
            });
        for (const char* effect : {"TestBlast", "TestDust", "TestMuzzle"})
            engine.RegisterTemplate(effect, [](Engine& e) {
                Object* o = e.CreateObject("effect");
                o->AddComponent<Marker>();
                return o;
            });
    }

    void Run(float seconds, const std::function<void()>& everyFrame = {}) {
        // Rounds because the float quotient can land just below a whole number, and truncating
        // would then lose a frame.
        int frames = static_cast<int>(std::lround(seconds / engine.time.fixedDeltaTime));
        for (int i = 0; i < frames; ++i) {
            // Called ahead of the frame, so a command written here already acts in that frame.
            if (everyFrame) everyFrame();
            engine.Frame(engine.time.fixedDeltaTime);
        }
    }

    Object* StaticBox(const std::string& name, const Vec3& position, const Vec3& size,
                      const Quat& rotation = Quat::Identity()) {
        Object* o = engine.CreateObject(name);
        o->localPosition = position;
        o->localRotation = rotation;
        // With a collider but no Body, the box stays where it is put, whatever hits it.
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
    // A 400 m slab whose top is at y = 0.
    Object* FlatGround() { return StaticBox("ground", {0, -1, 0}, {400, 2, 400}); }
    // A 400 m ramp rising toward +Z by `degrees`, its top through the origin.
    Quat SlopeRotation(float degrees) const { return Quat::AngleAxis(-degrees, Vec3::Right()); }
    Object* Slope(float degrees) {
        // The slab's centre is moved 1 m, half its thickness, along the turned normal rather than
        // straight down; this keeps the top surface through the origin at any angle.
        Quat r = SlopeRotation(degrees);
        return StaticBox("slope", r * Vec3{0, -1, 0}, {100, 2, 400}, r);
    }

    // Six road wheels a side, hull 3 × 1.2 × 6 m, a turret with a gun and its outlet.
    TestTank Tank(const Vec3& position, const Quat& rotation = Quat::Identity()) {
        TestTank t;
        t.root = engine.CreateObject("TestTank");
        t.root->localPosition = position;
        t.root->localRotation = rotation;
        t.body = t.root->AddComponent<Body>();
        t.body->SetMass(TankMass);
        // Keeps the hull simulated while it stands still, so that a command given after a long
        // rest finds it awake.
        t.body->SetSleepingAllowed(false);
        auto* hull = t.root->AddComponent<BoxCollider>();
        hull->size = {3, 1.2f, 6};
        // The box reaches from 0.05 to 1.25 m, so the turret's origin at 1.25 m sits on its roof.
        hull->center = {0, 0.65f, 0};
        t.body->SetCenterOfMass({0, 0.4f, 0});

        t.turret = engine.CreateObject("Turret", t.root);
        t.turret->localPosition = {0, 1.25f, 0.3f};
        auto* turretBox = t.turret->AddComponent<BoxCollider>();
        turretBox->size = {2, 0.8f, 2.4f};
        turretBox->center = {0, 0.4f, 0};
        t.mainGun = engine.CreateObject("Gun", t.turret);
        t.mainGun->localPosition = {0, 0.4f, 1.2f};
        t.outlet = engine.CreateObject("BarrelOutlet", t.mainGun);
        // With the gun level and straight, this adds up to 4.5 m ahead of the root and 1.65 m
        // above it. The hull ends at 3 m, so a new shell starts clear of the tank's own colliders.
        t.outlet->localPosition = {0, 0, 3};

        t.drive = t.root->AddComponent<DriveController>();
        DriveSettings s;
        for (TrackSide side : {TrackSide::Left, TrackSide::Right})
            for (int i = 0; i < 6; ++i)
                s.wheels.push_back({{side == TrackSide::Left ? -1.25f : 1.25f, 0, -2.5f + i * 1.0f}, side});
        // Twelve wheels share 294300 N, so each spring carries 24525 N and needs 245250 N/m to
        // give way by 0.1 m.
        s.stiffness = TankMass * 9.81f / (12 * 0.1f);  // 0.1 m of sag at rest
        s.damping = 28000;
        s.engineForce = 120000;
        t.drive->SetSettings(s);
        t.drive->maxSpeed = TankMaxSpeed;
        t.gun = t.root->AddComponent<GunController>();
        t.gun->SetParts(t.turret, t.mainGun, t.outlet);
        t.drive->SetDriver(t.driver.get());
        return t;
    }

    // Live copies of a template registered by the fixture, by their object name.
    int Count(const std::string& name) const {
        int n = 0;
        // Objects already destroyed but still found by the search are left out.
        for (Marker* m : engine.FindAll<Marker>())
            if (!m->GetObject().IsDestroyed() && m->GetObject().Name() == name) ++n;
        return n;
    }
};

} // namespace af::test
