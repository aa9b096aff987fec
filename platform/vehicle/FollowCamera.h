#pragma once
// The third-person main camera: an after-frame component on the camera object that follows a
// target from behind and above (behind the turret's facing when one is given), smoothly, with a
// critically damped spring that gives the same path at any frame rate. It never looks from inside
// the ground or a wall: a ray from the target to the wanted position (with a lens radius, four
// more around it, so the lens's width stays clear too) pulls it in before a hill or a house, an obstacle
// probe of the caller's may pull it in further (what has no collider: a tree's crown), and it
// keeps a minimum height above the ground under it.
//
// Orbit: whoever aims (the window's mouse look) gives a bearing and a pitch of its own; the
// camera then looks along them through the aim origin, `orbitRise` above the target's look point,
// from `distance` behind it, and only that origin is smoothed, so the view turns at once. On an
// eye part (the gun, for the sight) it looks from that part instead, with no distance.
//
// The game points it at the player's tank when that tank spawns and at other tanks from the
// camera switcher.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {

class FollowCamera : public Component {
public:
    float distance = 9;          // m behind the target
    float height = 3.5f;         // m above it
    float lookHeight = 1.8f;     // m above the target's origin that the camera looks at
    float smoothTime = 0.25f;    // s for the spring to settle most of the way (0: rigid)
    float groundClearance = 1;   // m kept above the ground under the camera
    float wallMargin = 0.4f;     // m kept in front of whatever blocks the view
    float lensRadius = 0;        // m kept clear around the line of sight (0: the line only)
    float orbitRise = 1.2f;      // m the aim origin stands above the look point when orbiting
    float orbitSmoothTime = 0.08f;  // s, the aim origin's spring when orbiting
    float eyeRise = 0.6f;        // m above the eye part

    // Metres from `from` along the unit `direction` to the first obstacle the physics world
    // does not know (at most `length`). Optional.
    std::function<float(const Vec3& from, const Vec3& direction, float length)> obstacleProbe;

    // `facing` (a turret) gives the direction to look along; without it the target's own.
    void SetTarget(Object* target, Object* facing = nullptr);
    Object* Target() const { return target.Get(); }
    // Puts the camera where it wants to be at once (after a spawn or a switch of target).
    void Snap();

    // Looks along a world bearing (deg, positive right of +Z) and pitch (deg, positive up).
    void SetOrbit(float yawDegrees, float pitchDegrees);
    void ClearOrbit() { orbiting = false; }
    bool Orbiting() const { return orbiting; }
    // The eye on `part` (null: behind the target again). Only while orbiting.
    void SetEye(Object* part) { eye.Reset(part); }
    Object* Eye() const { return eye.Get(); }
    // Where the camera's line of sight starts when orbiting (the aim's ray starts here, past the
    // own tank), and the direction of that line: a world unit vector.
    Vec3 AimOrigin() const;
    Vec3 OrbitDirection() const;
    static Vec3 DirectionOf(float yawDegrees, float pitchDegrees);

    // How far the camera stands from its aim origin after the last frame's obstacles (m).
    float LastDistance() const { return lastDistance; }

protected:
    void OnAfterFrame() override;

private:
    Vec3 LookPoint() const;
    Vec3 WantedPosition() const;
    Vec3 Unblocked(const Vec3& from, const Vec3& to) const;
    Vec3 AboveGround(const Vec3& position) const;
    void FollowBehind(Object& camera, float dt);
    void FollowOrbit(Object& camera, float dt);

    Handle<Object> target;
    Handle<Object> facing;
    Handle<Object> eye;
    Vec3 velocity;
    bool snapPending = true;
    bool orbiting = false;
    float orbitYaw = 0;
    float orbitPitch = 0;
    Vec3 pivot;           // the smoothed look point when orbiting
    Vec3 pivotVelocity;
    bool pivotSet = false;
    float lastDistance = 0;
};

} // namespace af
