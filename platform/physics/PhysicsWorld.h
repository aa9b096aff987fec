#pragma once
// The physics world of one engine: an EngineSystem that steps Bullet exactly once per fixed
// step with the fixed dt (no substeps), writes body poses back to their objects, then delivers
// collision and trigger entries. It also answers ray casts and overlap tests.
//
// A service of the engine (Engine::AddService<PhysicsWorld>()), found by bodies and colliders
// through Engine::Service<PhysicsWorld>(). The engine steps it and destroys it after its
// objects. Same inputs in the same order give the same
// simulation: bodies and colliders are added to Bullet in creation order.
//
// Events: a pair of colliders that starts touching (or overlapping, for a trigger) during a
// step raises one entry, delivered after the step to every enabled component of each
// collider's object and of the object carrying its body, if different (each object once per
// pair). Entry happens again only after the pair has separated. Hooks may destroy, create,
// enable and disable freely.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "PhysicsTypes.h"
#include "platform/engine/Engine.h"

namespace af {

class Body;
struct PhysicsWorldImpl;

struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0};
};

class PhysicsWorld : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine, PhysicsSettings settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine& GetEngine() const;
    Vec3 Gravity() const;
    void SetGravity(const Vec3& gravity);

    // The first collider along the ray within maxDistance. `direction` need not be normalised;
    // a zero direction, a negative or NaN distance hit nothing (logged).
    std::optional<RayHit> Raycast(const Vec3& origin, const Vec3& direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(),
                                  QueryFilter filter = {});
    // Several rays that lie close together (a tank's wheel rays), each answered exactly as
    // Raycast would answer it alone, with one walk of the broadphase for all of them. `hits`
    // gets one entry per ray, in order.
    void Raycasts(const std::vector<RayQuery>& rays, std::vector<std::optional<RayHit>>& hits,
                  QueryFilter filter = {});
    // Every collider overlapping the sphere, each once, in a stable order.
    std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius, QueryFilter filter = {});

    // Ray casts and overlap tests answered so far (refused ones not counted): what benchmarks
    // price at the bare library's rates, and what tests of a rule's query budget read.
    std::uint64_t RayCount() const;
    std::uint64_t OverlapCount() const;
    // Null: none (the default).
    void SetRecorder(QueryRecorder* recorder);

    // Where the current frame sits between the last two physics steps, for Body::InterpolatedPose.
    float InterpolationAlpha() const;
    std::uint64_t StepCount() const;
    size_t BodyCount() const;      // bodies in the simulation
    // Every registered body, in registration order (those out of the simulation too).
    const std::vector<Body*>& Bodies() const;
    size_t ColliderCount() const;  // colliders in the simulation (static, trigger or in a body)
    // A hash of every body's pose and velocity, for determinism checks.
    std::uint64_t StateHash() const;

    // EngineSystem.
    void FixedStep(Engine& engine, float dt) override;
    void ObjectDestroyed(Object& object) override;
    void DestructionRequested(Object& object) override;

private:
    friend class Body;
    friend class Collider;
    std::unique_ptr<PhysicsWorldImpl> impl;
};

} // namespace af
