#include "game/ai/Steering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/ai/StatePatternEnemy.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/vehicle/GunLaying.h"
#include "platform/vehicle/GunController.h"

namespace Steering {
namespace {

constexpr float Unlimited = std::numeric_limits<float>::infinity();

// The planar direction of a local point and its angle off the forward axis (0, 1), degrees.
float PlanarAngle(const af::Vec3& local, float& planarX) {
    const float length = std::hypot(local.x, local.z);
    if (length <= 1e-6f) {
        planarX = 0;
        return 0;  // the point under the tank: no direction, no angle
    }
    planarX = local.x / length;
    const float cosine = std::clamp(local.z / length, -1.0f, 1.0f);
    return std::acos(cosine) * af::RadToDeg;
}

} // namespace

bool PathPoint(const StatePatternEnemy& brain, af::Vec3& point) {
    const auto& corners = brain.nmp.corners;
    if (corners.size() < 2) return false;
    const af::Vec3 first{corners[0].x, corners[0].y, corners[0].z};
    const af::Vec3 second{corners[1].x, corners[1].y, corners[1].z};
    const float pull = std::min(5.0f * brain.GetEngine().time.deltaTime, 1.0f);
    point = af::Lerp(second, first, pull);
    return true;
}

float SteerAngle(const af::Object& tank, const af::Vec3& point) {
    float planarX = 0;
    return PlanarAngle(tank.InverseTransformPoint(point), planarX);
}

void BodyRotate(StatePatternEnemy& brain, const af::Vec3& point) {
    float planarX = 0;
    const float angle = std::min(PlanarAngle(brain.Tank().InverseTransformPoint(point), planarX), FullLockAngle);
    const float amount = angle / FullLockAngle;
    brain.command.steering = planarX > 0 ? amount : -amount;
}

void MoveOrTurn(StatePatternEnemy& brain, const af::Vec3& point) {
    if (SteerAngle(brain.Tank(), point) > MoveAngle) {
        // Throttle stays as it was; stopped dead, the tank turns nearly on the spot.
        brain.command.halt = true;
    } else {
        brain.command.throttle = 1;
    }
}

bool TargetIsVisible(const StatePatternEnemy& brain, const TankController* target, const af::Vec3& offset) {
    if (!target) return false;
    const af::Object& root = brain.Tank();
    af::RayHit hit;
    const af::Vec3 direction = target->GetObject().Position() - root.Position();
    // Any tank in the way still counts as sight; past the last tank on the line nothing does.
    if (!brain.CastForTank(root.Position() + offset, direction, Unlimited, hit, [](const TankController&) { return true; }))
        return false;
    return StatePatternEnemy::TankOf(hit) != nullptr;
}

bool CanHit(const StatePatternEnemy& brain, const TankController* target) {
    if (!target) return false;
    const af::GunController* gun = brain.Gun();
    const af::Object* outlet = gun && gun->BarrelOutlet() ? gun->BarrelOutlet() : gun ? gun->MainGun() : nullptr;
    if (!outlet) return false;
    af::RayHit hit;
    if (!brain.CastForTank(outlet->Position(), outlet->Forward(), Unlimited, hit,
                           [target](const TankController& t) { return &t == target; }))
        return false;
    return StatePatternEnemy::TankOf(hit) == target;
}

namespace {
// Metres above a tank's root (its wheel anchors) where the gun aims: the middle of a hull.
constexpr float HullAimHeight = 1.0f;
// Degrees of elevation error at which the elevation input is at full lock.
constexpr float FullElevationInputAt = 2.0f;
} // namespace

void GunRotate(StatePatternEnemy& brain, const TankController* target) {
    const af::GunController* gun = brain.Gun();
    if (!target || !gun) return;
    const af::Object& targetRoot = target->GetObject();
    const af::GunLay onRoot = af::LayGun(*gun, targetRoot.Position());
    if (!onRoot.valid) return;
    const float length = onRoot.inGunFrame.Length();
    brain.command.turret = length > 1e-6f ? onRoot.inGunFrame.x / length : 0.0f;

    // The gun is laid on the target's hull too, along the barrel's straight line (the sight test
    // of CanHit is that line): on ground that is not flat a barrel left at its rest angle passes
    // over or under the target, the line of fire never meets it, and the tank would chase for
    // ever without a shot.
    const af::GunLay onHull = af::LayGun(*gun, targetRoot.Position() + targetRoot.Up() * HullAimHeight);
    if (onHull.range > 1e-3f)
        brain.command.elevation = af::Clamp(onHull.elevationError / FullElevationInputAt, -1.0f, 1.0f);
}

} // namespace Steering
