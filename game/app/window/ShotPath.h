#pragma once
// Where a shot goes, for the window's aim marks: a line of sight, and a shell's flight from the
// barrel, traced as a shell meets things: solid colliders, and the breakable props that stop a
// shell (a shed, a young tree: triggers, which it breaks and bursts on), not those it flies
// through (a fence) nor any other trigger; the firing tank's own parts are left out. The flight is
// stepped as the physics world steps a shell (0.02 s, velocity first), so the point is where the
// shell will land, not a formula's idea of it.
#include <vector>

#include "platform/engine/Math.h"

namespace af {
class Engine;
class GunController;
class Object;
class PhysicsWorld;
}

namespace app {

struct ShotHit {
    af::Vec3 point;         // where it meets something, or where the trace ended
    af::Vec3 centre;        // a shell's centre when it meets it (the line's: the point)
    bool hit = false;       // it met something
    float distance = 0;     // along the line (the line), or the path (the shell)
    af::Object* struck = nullptr;  // the object of the collider met (its body's for a tank)
};

// The distance along a ray (unit `direction`) to where it enters the box lo..hi, both in one
// frame; 0 when it starts inside, negative when it misses within `length`.
float RayEntersBox(const af::Vec3& origin, const af::Vec3& direction, float length, const af::Vec3& lo,
                   const af::Vec3& hi);

// Along the unit `direction` from `origin`, at most `length` metres.
ShotHit TraceLine(af::Engine& engine, const af::Vec3& origin, const af::Vec3& direction, float length,
                  const af::Object* ignored);

// A shell of `speed` m/s and `radius` m leaving `gun`'s barrel outlet now, for at most `seconds`,
// under `gravity` (m/s², a vector). A shell strikes when its ball touches something, a little
// before its centre's line would: `point` is the spot on the surface under the ball then, and
// `centre` where the ball's centre was (where it bursts).
ShotHit TraceShell(af::Engine& engine, const af::GunController& gun, float speed, float radius, float seconds,
                   const af::Vec3& gravity, const af::Object* ignored);

} // namespace app
