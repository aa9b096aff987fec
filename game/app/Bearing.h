#pragma once
// Where a world point lies for a driver of a tank: its bearing from the object's forward on the
// object's ground plane, degrees, positive to the right, 0 for a point right above or below.
// The headless pilots (the battle's autopilot, the tutorial's pilot) steer by it.
#include <cmath>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace app {

inline float BearingTo(const af::Object& from, const af::Vec3& point) {
    const af::Vec3 local = from.InverseTransformPoint(point);
    if (std::hypot(local.x, local.z) < 1e-4f) return 0;
    return std::atan2(local.x, local.z) * af::RadToDeg;
}

} // namespace app
