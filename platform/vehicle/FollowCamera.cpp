/*
 * Places the camera after each frame, either behind the target or along an orbit direction set
 * from outside. Behind the target, the camera position itself is sprung toward the wanted spot,
 * then pulled in front of obstacles and lifted off the ground before it looks at the target. In
 * orbit, the spring moves the pivot instead, and the camera is set back from it along the exact
 * direction. Both paths share the pending snap, which skips the spring for one frame.
 */
#include "FollowCamera.h"

#include <algorithm>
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

// The exact step of a critically damped spring toward a still goal: the same path for any split
// of the time into frames.
void SpringStep(Vec3& position, Vec3& velocity, const Vec3& goal, float smoothTime, float dt) {
    // Written as a negation so that a NaN smooth time also lands on the goal rather than spreading
    // into the position.
    if (!(smoothTime > 0)) {
        position = goal;
        velocity = {};
        return;
    }
    // A smooth time of 0.25 gives omega 8. From rest, 1 m off the goal, a step of 0.25 s makes
    // carry 2 and decay about 0.135, leaving about 0.41 m.
    float omega = 2.0f / smoothTime;
    Vec3 offset = position - goal;
    Vec3 carry = (velocity + offset * omega) * dt;
    float decay = std::exp(-omega * dt);
    position = goal + (offset + carry) * decay;
    velocity = (velocity - carry * omega) * decay;
}

} // namespace

void FollowCamera::SetTarget(Object* newTarget, Object* newFacing) {
    // A new facing on the same target does not snap: the camera swings round on its spring.
    if (newTarget != target.Get()) snapPending = true;
    target.Reset(newTarget);
    facing.Reset(newFacing);
}

void FollowCamera::Snap() { snapPending = true; }

void FollowCamera::SetOrbit(float yawDegrees, float pitchDegrees) {
    if (!std::isfinite(yawDegrees) || !std::isfinite(pitchDegrees)) return;
    if (!orbiting) pivotSet = false;  // from behind the turret: the origin starts where it is
    orbiting = true;
    orbitYaw = WrapAngle(yawDegrees);
    // Stopping short of 90 keeps a horizontal part in the direction, so the bearing is not lost
    // when looking straight up or down.
    orbitPitch = Clamp(pitchDegrees, -89, 89);
}

Vec3 FollowCamera::DirectionOf(float yawDegrees, float pitchDegrees) {
    const float yaw = yawDegrees * DegToRad, pitch = pitchDegrees * DegToRad;
    // Yaw 0 and pitch 0 give +Z, yaw 90 gives +X; the length stays 1 at any angle.
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

Vec3 FollowCamera::OrbitDirection() const { return DirectionOf(orbitYaw, orbitPitch); }

Vec3 FollowCamera::LookPoint() const { return target->Position() + Vec3::Up() * lookHeight; }

Vec3 FollowCamera::AimOrigin() const {
    // The eye part wins over the pivot, and it answers even without a target.
    if (const Object* part = eye.Get()) return part->Position() + Vec3::Up() * eyeRise;
    if (!target) return GetObject().Position();
    // Before the first orbit frame has set the pivot, the unsmoothed look point stands in for it.
    const Vec3 base = pivotSet ? pivot : LookPoint();
    return base + Vec3::Up() * orbitRise;
}

// Needs a live target, which OnAfterFrame checks first. The facing is flattened, so a turret
// tilted on a slope changes neither the camera's height nor its distance behind.
Vec3 FollowCamera::WantedPosition() const {
    const Object& along = facing ? *facing.Get() : *target.Get();
    Vec3 forward = along.Forward();
    forward.y = 0;
    forward = forward.Normalized();
    if (forward == Vec3{}) forward = Vec3::Forward();  // looking straight up or down
    return target->Position() + Vec3::Up() * height - forward * distance;
}

Vec3 FollowCamera::Unblocked(const Vec3& from, const Vec3& to) const {
    Vec3 offset = to - from;
    float length = offset.Length();
    // Too short to divide by: the direction would be meaningless.
    if (length < 1e-3f) return to;
    Vec3 direction = offset / length;
    float reach = length;
    if (PhysicsWorld* world = GetEngine().Service<PhysicsWorld>()) {
        // With a lens radius, four more lines around the line of sight: a wall the centre line
        // only grazes would otherwise fill the picture.
        Vec3 side = Cross(Vec3::Up(), direction).Normalized();
        // The cross product vanishes when the line of sight is vertical, so another sideways axis
        // is needed.
        if (side == Vec3{}) side = Vec3::Right();
        const Vec3 up = Cross(direction, side).Normalized();
        const Vec3 offsets[] = {{}, side * lensRadius, side * -lensRadius, up * lensRadius, up * -lensRadius};
        for (const Vec3& o : offsets) {
            if (auto hit = FirstOther(*world, from + o, direction, length, target->Root()))
                reach = std::min(reach, hit->distance - wallMargin);
            // The centre line comes first in the list; without a lens radius the other four would
            // only repeat it.
            if (!(lensRadius > 0)) break;
        }
    }
    if (obstacleProbe) reach = std::min(reach, obstacleProbe(from, direction, length) - wallMargin);
    if (reach >= length) return to;
    // With a margin of 0.4, a wall at 5 m puts the camera at 4.6 m. A wall nearer than the margin
    // would give a negative reach, placing the camera on the far side of the start, so it stays at
    // the start.
    return from + direction * std::max(reach, 0.0f);
}

Vec3 FollowCamera::AboveGround(const Vec3& position) const {
    PhysicsWorld* world = GetEngine().Service<PhysicsWorld>();
    if (!world) return position;
    // Starting high above lets the ray find the ground even when the camera has sunk below it.
    Vec3 top = position + Vec3::Up() * ProbeHeight;
    auto hit = FirstOther(*world, top, -Vec3::Up(), ProbeHeight * 2, target->Root());
    if (!hit) return position;
    Vec3 out = position;
    // Raises but never lowers: over ground at 10 with 1 m of clearance, a camera at 10.2 goes to
    // 11 and one at 14 stays.
    out.y = std::max(out.y, hit->point.y + groundClearance);
    return out;
}

void FollowCamera::OnAfterFrame() {
    // Returning here keeps a pending snap for the first frame that has a target.
    if (!target) return;
    Object& camera = GetObject();
    float dt = GetEngine().time.deltaTime;
    if (orbiting)
        FollowOrbit(camera, dt);
    else
        FollowBehind(camera, dt);
    snapPending = false;
}

void FollowCamera::FollowBehind(Object& camera, float dt) {
    Vec3 wanted = WantedPosition();
    // The spring starts from where the camera was actually left, obstacles and ground included,
    // not from a separate unblocked position.
    Vec3 position = camera.Position();
    if (snapPending) {
        position = wanted;
        velocity = {};
    } else {
        SpringStep(position, velocity, wanted, smoothTime, dt);
    }
    Vec3 look = LookPoint();
    position = AboveGround(Unblocked(look, position));
    camera.SetPosition(position);
    lastDistance = Distance(position, look);
    // On top of the look point there is no direction to turn to, so the old rotation stays.
    if (lastDistance > 1e-3f) camera.LookAt(look);
}

void FollowCamera::FollowOrbit(Object& camera, float dt) {
    const Vec3 direction = OrbitDirection();
    if (snapPending || !pivotSet) {
        pivot = LookPoint();
        pivotVelocity = {};
        pivotSet = true;
    } else {
        SpringStep(pivot, pivotVelocity, LookPoint(), orbitSmoothTime, dt);
    }
    const Vec3 origin = AimOrigin();
    Vec3 position = origin;
    // On an eye part the camera sits exactly at the origin, with no obstacle or ground correction,
    // and the last distance becomes 0.
    if (!eye) position = AboveGround(Unblocked(origin, origin - direction * distance));
    camera.SetPosition(position);
    lastDistance = Distance(position, origin);
    camera.SetRotation(Quat::LookRotation(direction));
}

} // namespace af
