#pragma once
// Aiming in a window as tank players expect: the mouse (captured, in relative motion) swings the
// camera around the player's tank, the gamepad's right stick, the turret keys (Q/E, R/F) and the
// touch screen's aiming stick turn it at a steady rate, and the wheel brings the camera closer or
// further, past the nearest into the gunner's sight. Right mouse held, Shift or the pad's left
// shoulder (pressed) is the sight as well: the view from the gun, magnified 2x, 4x or 8x (the
// wheel), the own tank hidden.
//
// An engine system of the windowed game, run at frame start after the player's controls: it
// turns the camera (FollowCamera's orbit), finds the aim point where its line of sight meets the
// world (ShotPath), and hands that point to the scene's DrivingControls, which lay the gun on it
// every physics step through the tank's command. Nothing else of the tank moves here. With the
// tank driven by someone else (the autopilot, a replay), the camera only looks along the turret;
// while the battle is frozen, nothing turns. The headless game has no such thing, so no battle's course depends on it.
#include <vector>

#include "game/app/window/BattleDressing.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {
class InputSystem;
class MeshVisual;
}

namespace app {

struct MouseLookSettings {
    float degreesPerPixel = 0.12f;   // camera turn per pixel of mouse motion (divided in the sight)
    float yawRate = 90;              // deg/s at full stick or a held key
    float pitchRate = 40;
    float minPitch = -28, maxPitch = 14;        // deg, behind the tank
    float minSightPitch = -14, maxSightPitch = 20;
    float distance = BattleDressing::CameraDistance;  // m behind the tank at the start
    float minDistance = 6, maxDistance = 28;
    float notchZoom = 0.85f;         // distance factor per notch of the wheel toward the tank
    float startPitch = -4.5f;        // deg
    float rise = 1.8f;               // m the line of sight passes over the tank's look point
    float aimRange = 1200;           // m the line of sight reaches
    float sightFieldOfView = 60;     // deg at 1x; the sight divides it by its magnification
};

class MouseLook : public af::EngineSystem {
public:
    explicit MouseLook(af::InputSystem& input, MouseLookSettings settings = {});

    bool autopilot = false;  // the player's tank drives itself: the camera looks along its turret

    void FrameStart(af::Engine& engine) override;

    // Aiming by the player's devices this frame (a live player's tank, the camera on it).
    bool Active() const { return active; }
    bool Sight() const { return sight; }
    float Magnification() const { return sight ? magnification : 1.0f; }
    float Yaw() const { return yaw; }
    float Pitch() const { return pitch; }
    float CameraDistance() const { return distance; }
    // Where the line of sight met the world this frame (valid while Active()).
    const af::Vec3& AimPoint() const { return aimPoint; }
    bool AimHit() const { return aimHit; }
    // The pointer belongs to the camera: captured while aiming, free for popups and menus.
    bool WantsPointer() const { return active; }
    // Starts over behind the tank (a new battle).
    void Reset();
    const MouseLookSettings& Settings() const { return settings; }

private:
    void Release(af::Engine& engine);
    void ReadDevices(float dt);
    void Zoom(float notches);
    void ShowOwnTank(bool shown);

    af::InputSystem& input;
    MouseLookSettings settings;
    bool active = false;
    bool started = false;   // the angles are set for the current tank
    bool sight = false;
    bool sightToggled = false;  // Shift or the pad: on until pressed again
    float magnification = 4;
    float yaw = 0, pitch = 0;
    float distance = 12.5f;
    float normalFieldOfView = 60;
    af::Vec3 aimPoint;
    bool aimHit = false;
    af::Handle<af::Object> tank;
    std::vector<af::Handle<af::MeshVisual>> hidden;
};

} // namespace app
