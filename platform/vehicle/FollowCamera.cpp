#include "FollowCamera.h"

#include <cmath>
#include <optional>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/PhysicsWorld.h"

namespace af {
namespace {

// The ground probe starts this far above the camera.
constexpr float ProbeHeight = 200;

// The first hit along the ray that is not part of `ignored` (rays start inside the target's
// own colliders): one cast that passes the target by.
std::optional<RayHit> FirstOther(PhysicsWorld& world, Vec3 origin, const Vec3& direction, float length,
                                 const Object* ignored) {
    QueryFilter filter;
    filter.ignore = ignored;
    return world.Raycast(origin, direction, length, filter);
}

} // namespace

void FollowCamera::SetTarget(Object* newTarget, Object* newFacing) {
    if (newTarget != target.Get()) snapPending = true;
    target.Reset(newTarget);
    facing.Reset(newFacing);
}

void FollowCamera::Snap() { snapPending = true; }

Vec3 FollowCamera::LookPoint() const { return target->Position() + Vec3::Up() * lookHeight; }

Vec3 FollowCamera::WantedPosition() const {
    const Object& along = facing ? *facing.Get() : *target.Get();
    Vec3 forward = along.Forward();
    forward.y = 0;
    forward = forward.Normalized();
    if (forward == Vec3{}) forward = Vec3::Forward();  // looking straight up or down
    return target->Position() + Vec3::Up() * height - forward * distance;
}

Vec3 FollowCamera::Unblocked(const Vec3& from, const Vec3& to) const {
    PhysicsWorld* world = GetEngine().Service<PhysicsWorld>();
    Vec3 offset = to - from;
    float length = offset.Length();
    if (!world || length < 1e-3f) return to;
    Vec3 direction = offset / length;
    auto hit = FirstOther(*world, from, direction, length, target->Root());
    if (!hit) return to;
    float reach = Distance(from, hit->point) - wallMargin;
    return from + direction * std::max(reach, 0.0f);
}

Vec3 FollowCamera::AboveGround(const Vec3& position) const {
    PhysicsWorld* world = GetEngine().Service<PhysicsWorld>();
    if (!world) return position;
    Vec3 top = position + Vec3::Up() * ProbeHeight;
    auto hit = FirstOther(*world, top, -Vec3::Up(), ProbeHeight * 2, target->Root());
    if (!hit) return position;
    Vec3 out = position;
    out.y = std::max(out.y, hit->point.y + groundClearance);
    return out;
}

void FollowCamera::OnAfterFrame() {
    if (!target) return;
    Object& camera = GetObject();
    Vec3 wanted = WantedPosition();
    Vec3 position;
    float dt = GetEngine().time.deltaTime;
    if (snapPending || !(smoothTime > 0)) {
        position = wanted;
        velocity = {};
        snapPending = false;
    } else {
        // The exact step of a critically damped spring toward a still goal: the same path for
        // any split of the time into frames.
        float omega = 2.0f / smoothTime;
        Vec3 offset = camera.Position() - wanted;
        Vec3 carry = (velocity + offset * omega) * dt;
        float decay = std::exp(-omega * dt);
        position = wanted + (offset + carry) * decay;
        velocity = (velocity - carry * omega) * decay;
    }
    Vec3 look = LookPoint();
    position = AboveGround(Unblocked(look, position));
    camera.SetPosition(position);
    if (Distance(position, look) > 1e-3f) camera.LookAt(look);
}

} // namespace af
