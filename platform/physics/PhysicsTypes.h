#pragma once
// Small records shared by the physics layer's users: force modes, poses, query filters, ray hits
// and the contact report handed to OnCollisionEntered.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"

namespace af {

class Body;
class Collider;
class Object;

// How AddForce/AddTorque interpret their argument.
enum class ForceMode {
    Force,           // newtons (newton-metres): spread over the step, scaled by 1/mass
    Acceleration,    // m/s² (rad/s²): spread over the step, mass ignored
    Impulse,         // newton-seconds: applied at once, scaled by 1/mass
    VelocityChange,  // m/s (rad/s): applied at once, mass ignored
};

struct Pose {
    Vec3 position;
    Quat rotation;
};

// Object::layer values 0..31 map to bits of a mask.
constexpr std::uint32_t AllLayers = 0xFFFFFFFFu;
constexpr std::uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

struct QueryFilter {
    std::uint32_t layerMask = AllLayers;  // a collider counts if its object's layer bit is set
    bool hitTriggers = false;             // trigger colliders are skipped unless this is set
    // Colliders on this object and on its descendants count as absent: a ray cast from inside a
    // tank looks past the tank itself in one cast. Null: nothing is left out.
    const Object* ignore = nullptr;
};

// Told of every query the world answers, as it was asked: a benchmark records a battle's queries
// to cast the same ones in a bare physics world. Not owned by the world.
class QueryRecorder {
public:
    virtual ~QueryRecorder() = default;
    // `direction` is of unit length; `reach` is the distance cast (infinite rays are cut short).
    virtual void Ray(const Vec3& origin, const Vec3& direction, float reach, const QueryFilter& filter) = 0;
    virtual void Overlap(const Vec3& centre, float radius, const QueryFilter& filter) = 0;
};

// One ray of a batch (PhysicsWorld::Raycasts).
struct RayQuery {
    Vec3 origin;
    Vec3 direction;  // need not be normalised
    float maxDistance = 0;
};

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min, max;

    // Whether the segment from `origin` along the unit vector `direction` for `length` metres
    // comes within `slack` metres of the box (on each axis); if so, `enter` and `leave` get the
    // distances along it where it goes in and out (clipped to 0..length).
    bool MetBySegment(const Vec3& origin, const Vec3& direction, float length, float slack, float& enter,
                      float& leave) const {
        enter = 0;
        leave = length;
        const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
        const float lo[3] = {min.x - slack, min.y - slack, min.z - slack};
        const float hi[3] = {max.x + slack, max.y + slack, max.z + slack};
        for (int i = 0; i < 3; ++i) {
            if (d[i] == 0) {
                if (o[i] < lo[i] || o[i] > hi[i]) return false;
                continue;
            }
            float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
            if (a > b) std::swap(a, b);
            enter = std::max(enter, a);
            leave = std::min(leave, b);
            if (enter > leave) return false;
        }
        return true;
    }
    bool MetBySegment(const Vec3& origin, const Vec3& direction, float length, float slack = 0) const {
        float enter, leave;
        return MetBySegment(origin, direction, length, slack, enter, leave);
    }
};

struct RayHit {
    Vec3 point;
    Vec3 normal;             // of the surface hit, pointing back towards the ray's origin side
    float distance = 0;      // from the ray's origin, metres
    Collider* collider = nullptr;
    Body* body = nullptr;    // the body the collider belongs to; nullptr for static geometry
};

// One point of a contact, seen from the object that receives the report.
struct ContactPoint {
    Vec3 point;              // world position, on the other collider's surface
    Vec3 normal;             // from the other collider towards this one
    float separation = 0;    // negative when penetrating, metres
    float impulse = 0;       // normal impulse the solver applied this step, N·s
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Handed to OnCollisionEntered on the first step two colliders touch. Pointers stay valid for
// the duration of the call; keep a Handle to hold on to them longer.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Body* body = nullptr;              // the other collider's body (nullptr: static)
    Object* object = nullptr;          // the other collider's object
    Collider* thisCollider = nullptr;  // the collider on the receiving side
    std::vector<ContactPoint> contacts;
    // Velocity of this side minus the other's at the first contact point, measured before the
    // step that made the contact (what a damage rule wants: how hard they met).
    Vec3 relativeVelocity;
    // Total impulse applied to this side by the contact during the step, N·s.
    Vec3 impulse;
};

} // namespace af
