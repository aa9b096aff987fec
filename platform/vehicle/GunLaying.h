#pragma once
// Laying a tank's gun on a world point: the turret bearing and the gun elevation that put the
// barrel (or, with a shell speed, the shell's arc) on it, and how far the gun is from there now.
// The one copy of this arithmetic: the computer tanks and the headless autopilot both use it, and
// turn its errors into the turret and elevation of their TankCommand.
#include "platform/engine/Math.h"

namespace af {

class GunController;

struct GunLay {
    bool valid = false;     // false: the gun has no turret and main gun to lay, or the point is on its pivot
    float bearing = 0;      // deg the turret must face, relative to the hull, -180..180, positive right
    float elevation = 0;    // deg the gun must be raised to (negative lowers), seen from the turret
    float bearingError = 0;    // deg from the turret's bearing now to `bearing`, -180..180
    float elevationError = 0;  // deg from the gun's elevation now to `elevation`
    float range = 0;        // m from the gun to the point along the turret's plane
    Vec3 inGunFrame;        // the point in the main gun's own frame (its forward is +Z)
};

// The lay for `point`. A shell speed (m/s) above 0 raises the gun for the drop of a shell that
// flies that fast under `gravity` (m/s², positive); 0 lays the straight line of the barrel.
// The elevation is the wanted one, not clamped to the gun's limits.
GunLay LayGun(const GunController& gun, const Vec3& point, float shellSpeed = 0, float gravity = 9.81f);

// The command input (-1..1) that turns an error of `errorDegrees` at `degreesPerSecond` within
// one step of `dt` seconds, proportionally below that: no overshoot, full speed when far off.
float LayingInput(float errorDegrees, float degreesPerSecond, float dt);

} // namespace af
