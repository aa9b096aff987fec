/*
 * Runs a tank's gun from the commands its drive hands to Step: ammunition choice, turret and
 * barrel angles, trigger and loading time. The angles are kept as plain numbers and written to the
 * part objects by ApplyParts after a change. Fire checks the loading time and shell count, applies
 * recoil and calls Launch, which creates the shell and its effects; FireMirror goes to Launch
 * directly. The drive is looked up on the same object, and a gun without one still works by its
 * own switch.
 */
#include "GunController.h"

#include <cmath>

#include "AmmoTable.h"
#include "DriveController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"

namespace af {
GunController::GunController() = default;

void GunController::OnCreate() {
    // The first gun to register stays: a drive that already has one is not changed.
    if (DriveController* d = Drive(); d && !d->Gun()) d->SetGun(this);
}

DriveController* GunController::Drive() {
    // Looked up again while the handle is empty, so a drive added after the gun is still found.
    if (!drive) drive.Reset(GetObject().GetComponent<DriveController>());
    return drive.Get();
}

bool GunController::IsComputerDriven() const {
    // Being const, this cannot fill the cached handle as Drive does, so it searches without
    // storing. A gun with no drive counts as a player's.
    DriveController* d = drive ? drive.Get() : GetObject().GetComponent<DriveController>();
    return d && d->isAi;
}

void GunController::SetParts(Object* turretPart, Object* mainGunPart, Object* outlet) {
    turret.Reset(turretPart);
    mainGun.Reset(mainGunPart);
    barrelOutlet.Reset(outlet);
    ApplyParts();
}

void GunController::SetAmmoTable(std::shared_ptr<const AmmoTable> value) { table = std::move(value); }

const AmmoTable* GunController::Ammo() const { return table ? table.get() : GetEngine().Service<AmmoTable>(); }

void GunController::SetTurretYaw(float degrees) {
    if (!std::isfinite(degrees)) return;
    yaw = WrapAngle(degrees);
    ApplyParts();
}

void GunController::SetElevation(float degrees) {
    if (!std::isfinite(degrees)) return;
    elevation = Clamp(degrees, minElevation, maxElevation);
    ApplyParts();
}

void GunController::ApplyParts() {
    if (Object* t = turret.Get()) t->localRotation = Quat::AngleAxis(yaw, Vec3::Up());
    // A positive angle about +X lowers +Z, so raising the barrel turns the other way.
    if (Object* g = mainGun.Get()) g->localRotation = Quat::AngleAxis(-elevation, Vec3::Right());
}

void GunController::SelectAmmo(int index) {
    const AmmoTable* ammo = Ammo();
    if (ammo && index >= 0 && index < ammo->Count()) selectedAmmo = index;
}

void GunController::NextAmmo() {
    const AmmoTable* ammo = Ammo();
    int count = ammo ? ammo->Count() : 0;
    // With 3 rows, 2 goes back to 0. A missing or empty table also resets the choice to 0.
    selectedAmmo = count > 0 ? (selectedAmmo + 1) % count : 0;
}

const AmmoRow* GunController::SelectedRow() const {
    const AmmoTable* ammo = Ammo();
    return ammo ? ammo->Row(selectedAmmo) : nullptr;
}

float GunController::ReloadTime() const {
    float value = reloadTime ? reloadTime() : defaultReloadTime;
    // A hook that returns NaN or infinity falls back to the default, since comparing the loading
    // time with NaN would let the gun fire at once.
    return std::isfinite(value) ? value : defaultReloadTime;
}

// A destroyed tank's gun (or a gun switched off) neither turns, nor fires, nor reloads.
bool GunController::Working() {
    DriveController* d = Drive();
    return controllable && (!d || d->controllable);
}

void GunController::OnFrame() {
    if (!Working() || IsComputerDriven() || !reloadIndicator) return;
    float reload = ReloadTime();
    // A reload time of 0 or less shows as full instead of dividing by it. The ratio is not capped:
    // 6 s of loading against a 3 s reload reports 2.
    reloadIndicator(reload > 0 ? loadingTime / reload : 1.0f);
}

void GunController::Step(const TankCommand& command, float dt) {
    if (!Working() || !(dt > 0)) return;
    if (command.selectAmmo >= 0) SelectAmmo(command.selectAmmo);
    if (command.ammoStep != 0) {
        const AmmoTable* ammo = Ammo();
        const int count = ammo ? ammo->Count() : 0;
        // The remainder keeps the sign in C++, hence the added count: with 3 rows, row 0 and a
        // step of -1 give -1, then 2.
        if (count > 0) selectedAmmo = ((selectedAmmo + command.ammoStep) % count + count) % count;
    }
    // Laying comes before the trigger, so a shell leaves along the barrel as turned in this step.
    // The time is added last, so a shot's own step already counts toward the next load.
    Lay(command, dt);
    if (command.fire) Fire();
    loadingTime += dt;
}

void GunController::Lay(const TankCommand& command, float dt) {
    // At 30 deg/s and a step of 0.02 s, full input turns 0.6 degrees. A negative speed counts as 0
    // instead of reversing the controls.
    float turn = std::max(rotationSpeed, 0.0f) * dt;
    float raise = std::max(elevationSpeed, 0.0f) * dt;
    yaw = WrapAngle(yaw + command.turret * turn);
    float lo = std::min(minElevation, maxElevation), hi = std::max(minElevation, maxElevation);
    elevation = Clamp(elevation + command.elevation * raise, lo, hi);
    ApplyParts();
}

bool GunController::Fire() {
    if (!controllable) return false;
    const AmmoRow* row = SelectedRow();
    if (!row) {
        Log::Error("gun on '" + GetObject().Name() + "': no ammunition row " + std::to_string(selectedAmmo) +
                   " to fire");
        return false;
    }
    // A player's count is refreshed at each attempt, from the stock hook if there is one; for a
    // row that never runs out, anything of at least 1 passes the check below. A computer-driven
    // gun uses its count as set.
    if (!IsComputerDriven())
        availableShells = row->infinityAmmo ? 100 : (playerShellStock ? playerShellStock(*row) : availableShells);
    if (loadingTime < ReloadTime() || availableShells < 1) return false;

    if (Body* body = GetObject().GetComponent<Body>()) {
        const Object& gunPart = mainGun ? *mainGun.Get() : GetObject();
        // At the gun, not the centre of mass, so the hull rocks back on its springs.
        body->AddForceAtPosition(-gunPart.Forward() * static_cast<float>(row->recoilForce), gunPart.Position(),
                                 ForceMode::Impulse);
    }
    Launch(*row);
    // Reset before the hook runs, so afterFire already sees the gun as reloading.
    loadingTime = 0;
    if (afterFire) afterFire(*row);
    return true;
}

void GunController::FireMirror() {
    if (const AmmoRow* row = SelectedRow()) Launch(*row);
}

void GunController::Launch(const AmmoRow& row) {
    Engine& engine = GetEngine();
    // Falls back from the outlet to the main gun and then to the tank itself, so a gun with
    // missing parts can still launch.
    const Object& outlet = barrelOutlet ? *barrelOutlet.Get() : mainGun ? *mainGun.Get() : GetObject();
    Vec3 position = outlet.Position();
    Quat rotation = outlet.Rotation();
    // If no shell is created, its push and hook are skipped, but smoke and sound still follow.
    if (Object* shell = engine.Instantiate(row.projectile, position, rotation)) {
        if (Body* b = shell->GetComponent<Body>())
            b->AddForce(rotation * Vec3::Forward() * static_cast<float>(row.velocity), ForceMode::VelocityChange);
        if (onShellFired) onShellFired(*shell, row);
    }
    // Ground smoke appears at the tank's root, muzzle smoke where the shell left; an empty name
    // means none.
    if (!row.groundSmoke.empty()) engine.Instantiate(row.groundSmoke, GetObject().Position(), GetObject().Rotation());
    if (!row.muzzleSmoke.empty()) engine.Instantiate(row.muzzleSmoke, position, rotation);
    if (playFireSound) playFireSound(row, GetObject());
}

} // namespace af
