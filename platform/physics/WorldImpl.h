#pragma once
// Private to platform/physics: the world's state and the steps of its fixed step, split over
// WorldSync.cpp (components → Bullet), PhysicsWorld.cpp (step, queries) and WorldEvents.cpp
// (contact pairs → entry hooks).
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "PhysicsInternal.h"
#include "PhysicsWorld.h"

namespace af {

// Keeps pairs apart that must never meet: the parts of one body, and groups whose masks
// exclude each other.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// A ray as Bullet takes it.
struct RaySegment {
    size_t index = 0;        // in a batch
    Vec3 origin, direction;  // the direction of unit length
    float reach = 0;
    btVector3 from, to;
};

struct PhysicsWorldImpl {
    PhysicsWorldImpl(PhysicsWorld& owner, Engine& engine, const PhysicsSettings& settings);
    ~PhysicsWorldImpl();

    PhysicsWorld& owner;
    Engine& engine;
    PhysicsSettings settings;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter pairFilter;

    std::vector<Collider*> colliders;  // registration order
    std::vector<Collider*> followers;  // of those, the ones SyncPoses moves (SyncStructure lists them)
    bool followersStale = true;
    std::vector<Body*> bodies;         // registration order
    std::uint64_t nextId = 1;
    std::uint64_t steps = 0;
    std::uint64_t rays = 0, overlaps = 0;
    QueryRecorder* recorder = nullptr;
    // Scratch of the batched ray casts, kept between calls.
    std::vector<RaySegment> raySegments;
    std::vector<const btDbvtNode*> rayLeaves;
    btAlignedObjectArray<const btDbvtNode*> rayStack;
    bool structureDirty = true;
    float lastDt = 0.02f;

    // Collider pairs touching after the last step, by collider id (lower id first).
    std::set<std::pair<std::uint64_t, std::uint64_t>> touching;

    // Registration (WorldSync.cpp).
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Body& b);
    void Unregister(Body& b);
    void ForgetObject(Object& o);
    void DetachAll();

    // Before a step or a query (WorldSync.cpp).
    void SyncStructure();
    void SyncPoses(float dt);
    void FollowObject(Collider& c);  // a collider with an object of its own takes its object's pose
    void RebuildBody(Body& b);
    void Unplace(Collider& c);
    void WakeAround(const btCollisionObject& gone);
    void Place(Collider& c, Body* body, bool trigger);
    void AddBodyToWorld(Body& b);
    void RemoveBodyFromWorld(Body& b);
    void ApplyBodySettings(Body& b);
    void ApplyDamping(Body& b, float dt);
    void Teleport(Body& b, const Pose& pose);
    btTransform ColliderWorldTransform(const Collider& c) const;
    btTransform ColliderInBody(const Collider& c, const Body& b) const;

    // After a step (PhysicsWorld.cpp, WorldEvents.cpp).
    void WriteBack();
    void DeliverContacts();

    // Query helpers.
    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
    bool Accepts(const Collider* c, const QueryFilter& filter) const;
};

Body* NearestBody(const Collider& c);

inline const ObjectTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}
bool Simulated(const Component& c);

} // namespace af
