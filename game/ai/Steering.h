#pragma once
// The steering rules the patrol and the chase share, and the tests and turret laying the chase
// and the attack share. Free functions over the brain, so the states stay as short as their rules.
#include "platform/engine/Math.h"

namespace af {
class Object;
}

class StatePatternEnemy;
class TankController;

namespace Steering {

// Hull steering saturates at this angle; past MoveAngle the tank turns on the spot.
constexpr float FullLockAngle = 30;
constexpr float MoveAngle = 20;

// The steering point on the brain's last path: on its first segment, pulled back towards the
// tank by 5 × frame time. Unchanged (false) with fewer than 2 corners.
bool PathPoint(const StatePatternEnemy& brain, af::Vec3& point);
// Unsigned angle (degrees, 0..180) between the tank's forward and the point, on the ground plane.
float SteerAngle(const af::Object& tank, const af::Vec3& point);
// Hull steering towards the point: proportional to 30 degrees, full lock beyond; a point with
// local x of 0 or less steers left (so one straight behind gives -1).
void BodyRotate(StatePatternEnemy& brain, const af::Vec3& point);
// Drive on (gas 1) when the point lies within 20 degrees, otherwise stop and turn on the spot.
void MoveOrTurn(StatePatternEnemy& brain, const af::Vec3& point);

// A ray from the tank's root raised by `offset` towards the target hits some tank (any tank).
bool TargetIsVisible(const StatePatternEnemy& brain, const TankController* target, const af::Vec3& offset);
// The barrel's line meets the target itself.
bool CanHit(const StatePatternEnemy& brain, const TankController* target);
// Turret input = sine of the target's bearing off the main gun's axis.
void GunRotate(StatePatternEnemy& brain, const TankController* target);

} // namespace Steering
