/*
 * Collects driver input between physics steps and turns it into tank commands. The setters store
 * held buttons, axes, fire and ammunition presses and an aim point; NextCommand reads them when a
 * tank asks for its command. Presses wait in the pending fields and move to the step fields once
 * per fixed time, so tanks asking in the same step share them. Announcing a tank makes this object
 * its driver, and forgetting it undoes that and empties the dashboard if it was shown.
 */
#include "DrivingControls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DriveController.h"
#include "GunController.h"
#include "GunLaying.h"
#include "platform/engine/Log.h"

namespace af {

void DrivingControls::Announce(DriveController& drive) {
    for (const auto& t : tanks)
        if (t.Get() == &drive) return;
    tanks.emplace_back(&drive);
    drive.SetDriver(this);
    if (!currentDrive) SetDashboard(&drive, drive.Gun());
}

void DrivingControls::Forget(const DriveController& drive) {
    // Handles whose tank no longer exists are swept out in the same pass.
    std::erase_if(tanks, [&](const Handle<DriveController>& t) { return !t || t.Get() == &drive; });
    // A tank that has since been given another driver keeps it.
    if (drive.Driver() == this) const_cast<DriveController&>(drive).SetDriver(nullptr);
    if (currentDrive.Get() == &drive) SetDashboard(nullptr, nullptr);
}

std::vector<DriveController*> DrivingControls::Tanks() const {
    std::vector<DriveController*> out;
    for (const auto& t : tanks)
        if (t) out.push_back(t.Get());
    return out;
}

void DrivingControls::SetDashboard(DriveController* drive, GunController* gun) {
    currentDrive.Reset(drive);
    currentGun.Reset(gun);
}

void DrivingControls::SetHeld(ControlButton button, bool value) { held[static_cast<size_t>(button)] = value; }

void DrivingControls::SetAxis(ControlAxis axis, float value) {
    // NaN or infinity counts as a centred stick, so it cannot reach a command through Pair.
    axes[static_cast<size_t>(axis)] = std::isfinite(value) ? Clamp(value, -1, 1) : 0;
}

// Presses already pending and the aim point are left alone: a fire press made just before this
// still acts in the next step.
void DrivingControls::ReleaseAll() {
    held.fill(false);
    axes.fill(0);
    fireHeld = false;
}

void DrivingControls::SetAimPoint(const Vec3& point, float shellSpeed) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
        Log::Error("driving controls: an aim point that is not finite is refused");
        return;
    }
    aiming = true;
    aimPoint = point;
    aimShellSpeed = std::isfinite(shellSpeed) ? std::max(shellSpeed, 0.0f) : 0.0f;
}

void DrivingControls::LayOnAim(const GunController& gun, TankCommand& c) const {
    const GunLay lay = LayGun(gun, aimPoint, aimShellSpeed);
    // With no valid lay the gun holds still; the axis values already in the command are
    // overwritten too.
    if (!lay.valid) {
        c.turret = c.elevation = 0;
        return;
    }
    const float dt = GetEngine().time.fixedDeltaTime;
    // Past its limits the gun waits at the limit rather than pressing against it.
    const float lo = std::min(gun.minElevation, gun.maxElevation), hi = std::max(gun.minElevation, gun.maxElevation);
    // With limits of -8 and 20, a lay of 25 is wanted as 20, so the error shrinks to 0 as the gun
    // reaches 20.
    const float wanted = Clamp(lay.elevation, lo, hi);
    c.turret = LayingInput(lay.bearingError, gun.rotationSpeed, dt);
    c.elevation = LayingInput(wanted - gun.Elevation(), gun.elevationSpeed, dt);
}

float DrivingControls::Pair(ControlButton plus, ControlButton minus, ControlAxis axis) const {
    // Opposite buttons cancel and leave the axis alone; a plus button with the axis at 0.5 makes
    // 1.5, clamped to 1.
    float buttons = (IsHeld(plus) ? 1.0f : 0.0f) - (IsHeld(minus) ? 1.0f : 0.0f);
    return Clamp(buttons + axes[static_cast<size_t>(axis)], -1, 1);
}

float DrivingControls::Gas() const { return Pair(ControlButton::Gas, ControlButton::Reverse, ControlAxis::Gas); }
float DrivingControls::Brake() const { return IsHeld(ControlButton::Brake) ? 1.0f : 0.0f; }
float DrivingControls::Steering() const {
    return Pair(ControlButton::SteerRight, ControlButton::SteerLeft, ControlAxis::Steering);
}
float DrivingControls::Turret() const {
    return Pair(ControlButton::TurretRight, ControlButton::TurretLeft, ControlAxis::Turret);
}
float DrivingControls::Elevation() const { return Pair(ControlButton::GunUp, ControlButton::GunDown, ControlAxis::Elevation); }

TankCommand DrivingControls::NextCommand(DriveController& tank) {
    // The first tank to ask in a step takes the presses made since the last one, for every tank
    // driven in this step.
    const double now = GetEngine().time.fixedTime;
    // stepTime starts at -1, so a first step at time 0 still counts as new.
    if (now != stepTime) {
        stepTime = now;
        stepFire = std::exchange(pendingFire, false);
        stepAmmoSteps = std::exchange(pendingAmmoSteps, 0);
    }
    TankCommand c;
    // The presses were taken above even if this tank refuses input, so they do not wait for it.
    if (!tank.AcceptsPlayerInput()) return c;
    c.throttle = Gas();
    c.brake = Brake();
    c.steering = Steering();
    c.turret = Turret();
    c.elevation = Elevation();
    // Comes after the axes because it overwrites them; a tank without a gun keeps the axis values.
    if (aiming)
        if (const GunController* gun = tank.Gun()) LayOnAim(*gun, c);
    c.fire = stepFire || fireHeld;
    c.ammoStep = stepAmmoSteps;
    return c;
}

} // namespace af
