#include "GunLaying.h"

#include <algorithm>
#include <cmath>

#include "GunController.h"
#include "platform/engine/Object.h"

namespace af {

GunLay LayGun(const GunController& gun, const Vec3& point, float shellSpeed, float gravity) {
    GunLay lay;
    const Object* turret = gun.Turret();
    const Object* mainGun = gun.MainGun();
    if (!turret || !mainGun) return lay;

    // Bearing: the point seen from the turret's pivot in the hull's frame.
    const Vec3 local = gun.GetObject().InverseTransformPoint(point) - turret->localPosition;
    if (local.x == 0 && local.z == 0) return lay;
    lay.bearing = std::atan2(local.x, local.z) * RadToDeg;
    lay.bearingError = WrapAngle(lay.bearing - gun.TurretYaw());

    // Elevation: seen from the turret, so the hull's tilt on a slope is already taken out.
    const Vec3 d = turret->InverseTransformDirection(point - mainGun->Position());
    lay.range = std::sqrt(d.x * d.x + d.z * d.z);
    float rise = d.y;
    if (shellSpeed > 0 && gravity > 0) {
        const float flight = lay.range / shellSpeed;
        rise += 0.5f * gravity * flight * flight;
    }
    lay.elevation = std::atan2(rise, lay.range) * RadToDeg;
    lay.elevationError = lay.elevation - gun.Elevation();
    lay.inGunFrame = mainGun->InverseTransformPoint(point);
    lay.valid = true;
    return lay;
}

float LayingInput(float errorDegrees, float degreesPerSecond, float dt) {
    if (!std::isfinite(errorDegrees)) return 0;
    const float perStep = std::max(degreesPerSecond, 0.01f) * std::max(dt, 1e-4f);
    return std::clamp(errorDegrees / perStep, -1.0f, 1.0f);
}

} // namespace af
