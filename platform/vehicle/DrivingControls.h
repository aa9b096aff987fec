#pragma once
// The model behind the on-screen driving buttons, and the driver of the player's tank(s).
// Keyboard, mouse, touch and gamepad all feed it (held buttons and analogue axes, presses of
// fire and of the next ammunition); every physics step each announced tank asks it for its
// command. Presses act once: all the presses made before a step go, together, to every tank
// that asks in that step, and a held fire button pulls the trigger in every step.
//
// With an aim point set (the window's mouse look puts the camera's aim there), the turret and
// elevation axes give way: every step each tank's gun is laid on that point with LayGun, for a
// shell of the given speed, and the errors become the step's turret and elevation inputs
// (LayingInput), so the turret and the gun follow at their own speeds.
//
// One per scene, on the HUD object, kept as the run's DrivingControls::current from its creation
// (the newest scene's replaces the last); drive controllers announce a player's tank to it when they initialise
// (DriveController::Initialize).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/vehicle/TankCommand.h"

namespace af {

class DriveController;
class GunController;

enum class ControlButton { Gas, Reverse, Brake, SteerLeft, SteerRight, TurretLeft, TurretRight, GunUp, GunDown };
enum class ControlAxis { Gas, Steering, Turret, Elevation };

class DrivingControls : public Component, public TankDriver {
public:
    // The controls of the running scene, kept per engine.
    static inline const PerRun<DrivingControls> current{};

    // A player's tank to drive from now on (several at once are allowed: the inputs go to all).
    void Announce(DriveController& drive);
    void Forget(const DriveController& drive);
    std::vector<DriveController*> Tanks() const;

    // The dashboard: the tank the HUD shows.
    void SetDashboard(DriveController* drive, GunController* gun);
    DriveController* CurrentDrive() const { return currentDrive.Get(); }
    GunController* CurrentGun() const { return currentGun.Get(); }

    // Held buttons (on-screen, keys) and axes (-1..1, sticks); a button and an axis add up.
    void SetHeld(ControlButton button, bool held);
    bool IsHeld(ControlButton button) const { return held[static_cast<size_t>(button)]; }
    void SetAxis(ControlAxis axis, float value);
    // The trigger held down: the gun fires whenever it has reloaded.
    void SetFireHeld(bool value) { fireHeld = value; }
    // Presses, acted on in the next physics step.
    void PressFire() { pendingFire = true; }
    void PressNextAmmo() { pendingAmmoSteps++; }
    // Drops every held button and axis (the game lost focus, a popup opened).
    void ReleaseAll();

    // The world point the guns are laid on from the next step on, instead of the turret and
    // elevation axes; `shellSpeed` (m/s, 0: the barrel's straight line) allows for the drop.
    // A point that is not finite is refused (the aim stays as it was).
    void SetAimPoint(const Vec3& point, float shellSpeed);
    void ClearAimPoint() { aiming = false; }
    bool Aiming() const { return aiming; }
    const Vec3& AimPoint() const { return aimPoint; }

    // What the tanks get, from the buttons and axes.
    float Gas() const;
    float Brake() const;
    float Steering() const;
    float Turret() const;
    float Elevation() const;

    // TankDriver: the command of the step `tank` is in.
    TankCommand NextCommand(DriveController& tank) override;

protected:
    void OnCreate() override { current.Set(GetEngine(), this); }
    void OnDestroyed() override { current.Clear(GetEngine(), this); }

private:
    float Pair(ControlButton plus, ControlButton minus, ControlAxis axis) const;
    // The turret and elevation inputs that lay `gun` on the aim point within the step.
    void LayOnAim(const GunController& gun, TankCommand& command) const;

    std::vector<Handle<DriveController>> tanks;
    Handle<DriveController> currentDrive;
    Handle<GunController> currentGun;
    std::array<bool, 9> held{};
    std::array<float, 4> axes{};
    bool fireHeld = false;
    // Presses since the last step, and those of the step being driven now.
    bool pendingFire = false;
    int pendingAmmoSteps = 0;
    bool stepFire = false;
    int stepAmmoSteps = 0;
    double stepTime = -1;  // the fixed time of the step the presses above belong to
    bool aiming = false;
    Vec3 aimPoint;
    float aimShellSpeed = 0;
};

} // namespace af
