#pragma once
// Private to platform/physics: the bookkeeping behind the public components and the Bullet
// objects they own. Nothing outside this folder includes it.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Body.h"
#include "Collider.h"
#include "PhysicsTypes.h"

namespace af {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }

// Broadphase groups. Masks say who meets whom: static geometry never meets static geometry or
// static triggers, kinematic bodies meet only dynamic bodies and triggers.
enum FilterGroup : int {
    GroupDynamic = 1,
    GroupStatic = 2,
    GroupKinematic = 4,
    GroupBodyTrigger = 8,
    GroupStaticTrigger = 16,
    GroupQuery = 32,
};

// Stored in every Bullet collision object's user pointer: who it stands for.
struct ObjectTag {
    Body* body = nullptr;          // the body it moves with (nullptr: static)
    Collider* collider = nullptr;  // nullptr for a body's rigid body (the collider is a child)
};

// A Bullet shape built from a ShapeDesc, with whatever it needs kept alive.
// The highest sample of each block of a heightfield's grid, so that a body can be known to
// float clear above every triangle under it without visiting them (IdlePairs.cpp).
struct HeightBlocks {
    static constexpr int Cells = 1;  // block side, in cells
    int columns = 0, rows = 0;       // blocks
    std::vector<float> highest;      // scaled like the shape, relative to the grid's zero height
    btVector3 cell{1, 1, 1};         // metres per cell along x and z (y unused)
};

struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::vector<float> heights;  // the heightfield reads these in place
    HeightBlocks blocks;         // heightfields only
    btVector3 offset{0, 0, 0};   // where Bullet's shape origin sits in the collider's frame
    Vec3 centroid;               // for the body's centre of mass, collider frame
    float volume = 0;
    bool concave = false;        // mesh or heightfield: not for dynamic bodies
};

struct ColliderState {
    std::uint64_t id = 0;  // registration order, for stable orders and pair keys
    bool registered = false;

    ShapeDesc built;       // what `shape` was built from
    Vec3 builtScale;
    bool hasBuilt = false;
    BuiltShape shape;

    // Where the collider is placed now.
    bool placed = false;
    Body* body = nullptr;
    bool trigger = false;
    int childIndex = -1;                         // in the body's compound
    std::unique_ptr<btCollisionObject> object;   // own object: static or trigger
    btTransform lastTransform = btTransform::getIdentity();
    ObjectTag tag;
    bool concaveWarned = false;
    // A stationary collider is looked at again only when this is set: at its registration, when
    // it is enabled or disabled, and when it or its object is marked for destruction.
    bool recheck = true;
    std::string lastWarning;  // a bad value is reported once, not every step
};

struct BodyState {
    BodyState();
    ~BodyState();

    std::uint64_t id = 0;
    bool registered = false;

    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool kinematic = false;
    bool useGravity = true;
    bool continuous = false;
    bool sleepingAllowed = true;
    bool centerOverridden = false;
    Vec3 centerOverride;
    Vec3 center;  // centre of mass in use, object space

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<Collider*> children;  // compound child order
    std::vector<float> childVolumes;
    // A lone convex collider at the centre of mass is given to Bullet as it is, not inside the
    // compound: Bullet only sweeps convex shapes for continuous collision, and it is cheaper.
    bool direct = false;
    ObjectTag tag;

    bool inWorld = false;
    bool needsRebuild = true;
    bool kinematicChanged = false;
    bool hasKinematicTarget = false;
    Pose kinematicTarget;

    // The object's local pose as we last wrote it; any other value means someone moved it.
    Vec3 writtenLocalPosition;
    Quat writtenLocalRotation;
    bool hasWritten = false;

    Pose previous, current;
    float appliedDrag = -1, appliedAngularDrag = -1, appliedDt = -1;
    btVector3 preStepVelocity{0, 0, 0};
    btVector3 preStepAngularVelocity{0, 0, 0};
    btVector3 preStepCenter{0, 0, 0};
};

// For the helpers of this folder that are not members of the world.
struct PhysicsAccess {
    static ColliderState& Of(const Collider& c) { return *c.state; }
    static BodyState& Of(const Body& b) { return *b.state; }
};

// The object's pose, the centre of mass in between: Bullet's body frame sits at the centre of
// mass, ours at the object.
inline btTransform BodyFrameFromObject(const Pose& object, const Vec3& center) {
    btTransform t = ToBt(object);
    return t * btTransform(btQuaternion::getIdentity(), ToBt(center));
}
inline Pose ObjectFromBodyFrame(const btTransform& bodyFrame, const Vec3& center) {
    return FromBt(bodyFrame * btTransform(btQuaternion::getIdentity(), ToBt(-center)));
}

// The shape of a body with no colliders: it falls, touches nothing.
btCollisionShape& EmptyShape();

// Builds Bullet's shape for a collider; an empty shape when the description has nothing to
// build (no points, no triangles). `who` names the collider in log lines.
BuiltShape BuildShape(const ShapeDesc& desc, const Vec3& scale, const std::string& who);

// Bullet's narrow phase of the world, but for pairs whose narrow phase could change nothing this
// step (IdlePairs.cpp), which are skipped.
void NearCallbackSkippingIdlePairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                   const btDispatcherInfo& info);
bool SameShape(const ShapeDesc& a, const ShapeDesc& b);

} // namespace af
