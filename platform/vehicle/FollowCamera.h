#pragma once
// The third-person main camera: an after-frame component on the camera object that follows a
// target from behind and above (behind the turret's facing when one is given), smoothly, with a
// critically damped spring that gives the same path at any frame rate. It never looks from inside
// the ground: a ray from the target to the wanted position pulls it in before a hill or a wall,
// and it keeps a minimum height above the ground under it.
//
// The game points it at the player's tank when that tank spawns and at other tanks from the
// camera switcher.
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

    // `facing` (a turret) gives the direction to look along; without it the target's own.
    void SetTarget(Object* target, Object* facing = nullptr);
    Object* Target() const { return target.Get(); }
    // Puts the camera where it wants to be at once (after a spawn or a switch of target).
    void Snap();

protected:
    void OnAfterFrame() override;

private:
    Vec3 LookPoint() const;
    Vec3 WantedPosition() const;
    Vec3 Unblocked(const Vec3& from, const Vec3& to) const;
    Vec3 AboveGround(const Vec3& position) const;

    Handle<Object> target;
    Handle<Object> facing;
    Vec3 velocity;
    bool snapPending = true;
};

} // namespace af
