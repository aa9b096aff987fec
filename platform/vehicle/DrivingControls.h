#pragma once
// The model behind the on-screen driving buttons. Keyboard, mouse, touch and gamepad all feed
// it (held buttons and analogue axes); once per frame it writes the resulting inputs into the
// player's tank(s) that drive controllers announced to it. Fire and next-ammunition are presses:
// each press acts once, on every announced tank whose drive accepts local input.
//
// One per scene, on the HUD object. Drive controllers find it when they initialise a player's
// tank (DriveController::Initialize).
#include <array>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {

class DriveController;
class GunController;

enum class ControlButton { Gas, Reverse, Brake, SteerLeft, SteerRight, TurretLeft, TurretRight, GunUp, GunDown };
enum class ControlAxis { Gas, Steering, Turret, Elevation };

class DrivingControls : public Component {
public:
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
    // Presses, acted on at the next frame.
    void PressFire() { firePresses++; }
    void PressNextAmmo() { nextAmmoPresses++; }
    // Drops every held button and axis (the game lost focus, a popup opened).
    void ReleaseAll();

    // What the tanks get, from the buttons and axes.
    float Gas() const;
    float Brake() const;
    float Steering() const;
    float Turret() const;
    float Elevation() const;

    // Runs the presses and writes the inputs now; OnFrame does this every frame.
    void Apply();

protected:
    void OnFrame() override { Apply(); }

private:
    float Pair(ControlButton plus, ControlButton minus, ControlAxis axis) const;

    std::vector<Handle<DriveController>> tanks;
    Handle<DriveController> currentDrive;
    Handle<GunController> currentGun;
    std::array<bool, 9> held{};
    std::array<float, 4> axes{};
    int firePresses = 0;
    int nextAmmoPresses = 0;
};

} // namespace af
