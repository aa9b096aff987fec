#pragma once
// The gun of a tank: sits on the tank's root object (the turret, the main gun and the barrel
// outlet are child objects). It is driven by the tank's command: every physics step the tank's
// drive hands it the step's TankCommand, and the gun changes its ammunition as asked, turns the
// turret at its rotation speed, raises or lowers the gun within its limits, fires when told to
// and counts the loading time. Fire() is the fire sequence; the game extends it through the hooks
// below (reload time, shell stock, shell owner, sound, stock and network bookkeeping after the shot).
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/vehicle/TankCommand.h"

namespace af {

class AmmoTable;
class Body;
class DriveController;
struct AmmoRow;

class GunController : public Component {
public:
    GunController();

    // The control switch: while off the gun neither turns, nor fires, nor reloads.
    bool controllable = true;
    float rotationSpeed = 30;   // deg/s of turret traverse
    float elevationSpeed = 8;   // deg/s
    float minElevation = -8;    // deg, negative lowers the barrel
    float maxElevation = 20;
    // Shells a computer-driven gun may fire; firing never lowers it.
    int availableShells = 15;
    // Seconds since the last shot; the gun is loaded once it reaches the reload time.
    float loadingTime = 0;
    // Used when the game gives no reloadTime hook.
    float defaultReloadTime = 3;

    // Game hooks, all optional.
    std::function<float()> reloadTime;                            // the tank's reload time, s
    std::function<int(const AmmoRow&)> playerShellStock;          // shells left of a row that runs out
    std::function<void(Object& shell, const AmmoRow&)> onShellFired;   // a new shell (local or mirrored)
    std::function<void(const AmmoRow&, Object& tank)> playFireSound;
    std::function<void(const AmmoRow&)> afterFire;                // after a local shot only
    std::function<void(float ratio)> reloadIndicator;             // loading ÷ reload, per frame, player tanks

    // The parts the gun moves: the turret turns about the hull's up, the main gun pitches about
    // the turret's right, the barrel outlet is where shells appear (its forward is their path).
    void SetParts(Object* turret, Object* mainGun, Object* barrelOutlet);
    Object* Turret() const { return turret.Get(); }
    Object* MainGun() const { return mainGun.Get(); }
    Object* BarrelOutlet() const { return barrelOutlet.Get(); }

    // Without a table of its own the gun uses the engine's ammunition table service.
    void SetAmmoTable(std::shared_ptr<const AmmoTable> table);
    const AmmoTable* Ammo() const;

    // Turret bearing relative to the hull (deg, positive right, -180..180) and gun elevation.
    float TurretYaw() const { return yaw; }
    float Elevation() const { return elevation; }
    void SetTurretYaw(float degrees);
    void SetElevation(float degrees);

    // The gun's part of one physics step of `dt` seconds (the drive calls it with the tank's
    // command): ammunition, laying, the trigger, the loading time.
    void Step(const TankCommand& command, float dt);

    // Ammunition: selecting an index past the last row keeps the old one; next wraps to 0. A tank
    // is set up with these; while it is driven, changes come with its command.
    int SelectedAmmo() const { return selectedAmmo; }
    void SelectAmmo(int index);
    void NextAmmo();
    const AmmoRow* SelectedRow() const;

    float ReloadTime() const;
    bool IsReloading() const { return loadingTime < ReloadTime(); }
    // The fire sequence (a command's trigger runs it). True when a shell left the barrel.
    bool Fire();
    // The copy of another machine's shot: shell, smoke and sound; no checks, no recoil, the
    // loading time untouched.
    void FireMirror();

    bool IsComputerDriven() const;

protected:
    void OnCreate() override;
    // The reload indicator of a player's gun, once per frame.
    void OnFrame() override;

private:
    DriveController* Drive();
    bool Working();
    void Lay(const TankCommand& command, float dt);
    void Launch(const AmmoRow& row);
    void ApplyParts();

    Handle<Object> turret;
    Handle<Object> mainGun;
    Handle<Object> barrelOutlet;
    Handle<DriveController> drive;
    std::shared_ptr<const AmmoTable> table;
    int selectedAmmo = 0;
    float yaw = 0;
    float elevation = 0;
};

} // namespace af
