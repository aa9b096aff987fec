#pragma once
// The drive of a tracked vehicle. Sits on the tank's root object beside its Body. At the start of
// every physics step it asks the tank's driver for the step's TankCommand and applies it: a
// ray-cast spring and damper per road wheel carries the hull, the tracks push toward a target
// speed limited by the maximum speed and by their grip, kill side slip, and skid-steer the hull
// (on the spot at zero throttle); the command's gun part goes to the tank's GunController in the
// same step. With no command the tracks hold the tank where it stands, on a slope too.
//
// Who drives: the driver set on it (a computer's brain, the autopilot, a replay), else, for a
// player's tank, the scene's DrivingControls it is announced to by Initialize(). A tank that is
// switched off (destroyed) or driven from another machine takes no command. The game's tank
// controller sets maxSpeed and switches `controllable` off when the tank is destroyed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/vehicle/TankCommand.h"

namespace af {

class Body;
class Collider;
class GunController;
class TrackAnimator;

enum class TrackSide { Left = 0, Right = 1 };

struct RoadWheel {
    Vec3 anchor;  // top of the spring, in the root's local space; the ray starts here
    TrackSide side = TrackSide::Left;
};

// The running gear and the engine. Defaults are those of a medium tank of about 30 t.
struct DriveSettings {
    std::vector<RoadWheel> wheels;
    float wheelRadius = 0.35f;        // m
    float restLength = 0.35f;         // m of spring between the anchor and the wheel's centre, unloaded
    float stiffness = 250000;         // N/m per wheel
    float damping = 28000;            // N·s/m per wheel
    float engineForce = 110000;       // N at the tracks
    float brakeDeceleration = 7;      // m/s² at brake 1; also the parking brake
    float idleDeceleration = 4;       // m/s² with neither gas nor brake: rolling resistance
    float reverseSpeedFactor = 0.5f;  // reverse top speed as a share of the maximum speed
    float turnRate = 40;              // deg/s at full steering, standing still
    float turnRateAtSpeed = 0.6f;     // share of turnRate left at the maximum speed
    float turnAcceleration = 160;     // deg/s²
    float grip = 0.9f;                // friction coefficient of the tracks along the hull
    float sideGrip = 0.8f;            // and across it
    // Tilted past this angle from the vertical (deg), the hull is eased back toward upright, so a
    // collision or a blast does not leave a tank on its side; 0 switches the help off.
    float uprightAngle = 40;
    float uprightStrength = 12;       // 1/s² per radian past that angle (critically damped)
};

// What one road wheel found under it at the last physics step.
struct WheelContact {
    bool grounded = false;
    float compression = 0;  // m, 0 = fully extended
    float load = 0;         // N pushed along the hull's up by the spring and damper
    Vec3 point;             // world, where the ray met the ground
    Vec3 normal;
    Collider* ground = nullptr;
};

class DriveController : public Component {
public:
    // The control switch: while off no command is taken and the tank rolls to a stop.
    bool controllable = true;
    float maxSpeed = 40;  // km/h
    // True for a computer-driven tank: set by Initialize() from its driver. A template setting
    // until then.
    bool isAi = false;
    // True for a tank driven from another machine: no local command reaches it, and its tracks
    // neither push nor brake (the other machine's state moves it); its springs still carry it.
    bool externalControl = false;

    // Finds the tank's driver among its components when none was set (a computer's brain sets
    // the AI flag), or else announces the player's tank to the scene's DrivingControls. Run once
    // per spawned tank, after the game has set its statistics.
    void Initialize();
    bool AcceptsPlayerInput() const { return controllable && !isAi && !externalControl; }

    // Who fills the command from now on (null: nobody, the tank stands). A driver that is a
    // component is dropped when that component is destroyed; any other must outlive the drive.
    void SetDriver(TankDriver* value);
    TankDriver* Driver() const;
    // The command applied in the last physics step.
    const TankCommand& Command() const { return command; }
    // How many times the drive has asked its driver for a command: a recorder keeps the applied
    // command of each of those steps, and a replay's list is asked exactly as often.
    std::uint64_t CommandsTaken() const { return commandsTaken; }
    // The ammunition buttons' choice: merged into the next step's command, whoever drives.
    void RequestAmmo(int row) { requestedAmmo = row; }
    // The row asked for and not yet loaded; -1 when none is waiting.
    int RequestedAmmo() const { return requestedAmmo; }

    // Checked copy: out-of-range values are clamped, with a warning naming the object.
    void SetSettings(const DriveSettings& value);
    // Applies one step's command (the drive does this in its physics step; tests may too).
    void ApplyCommand(const TankCommand& value, float dt);
    const DriveSettings& Settings() const { return settings; }

    GunController* Gun() const { return gun.Get(); }
    void SetGun(GunController* value);
    // The game's tank controller, opaque to the kit.
    Component* TankController() const { return tankController.Get(); }
    void SetTankController(Component* value) { tankController.Reset(value); }
    // An animator that is also a component is dropped when its component is destroyed.
    void SetTrackAnimator(TrackSide side, TrackAnimator* animator);
    TrackAnimator* GetTrackAnimator(TrackSide side) const;

    // Read-outs of the last physics step.
    float ForwardSpeed() const { return forwardSpeed; }          // m/s along the hull, signed
    float SpeedKmh() const { return forwardSpeed * 3.6f; }
    float TrackSpeed(TrackSide side) const { return trackSpeed[Index(side)]; }  // m/s, signed
    const std::vector<WheelContact>& Contacts() const { return contacts; }
    int GroundedWheels() const;

    // A track moving slower than this (m/s) stands still for the animation.
    static constexpr float StillTrackSpeed = 0.05f;

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    struct Animator {
        TrackAnimator* animator = nullptr;
        Handle<Component> owner;  // set when the animator is a component
        bool ownedByComponent = false;
    };
    struct GroundState;

    static size_t Index(TrackSide side) { return static_cast<size_t>(side); }
    Body* FindBody();
    TankCommand TakeCommand();
    void Suspend(Body& body, GroundState& ground);
    void Drive(Body& body, float dt, const GroundState& ground);
    void KeepUpright(Body& body);

    DriveSettings settings;
    std::vector<WheelContact> contacts;
    std::vector<RayQuery> wheelRays;  // scratch of each step's suspension rays
    std::vector<std::optional<RayHit>> wheelHits;
    std::array<float, 2> halfGauge{1.2f, 1.2f};
    Handle<Body> body;
    Handle<GunController> gun;
    Handle<Component> tankController;
    std::array<Animator, 2> animators;
    TankDriver* driver = nullptr;
    Handle<Component> driverOwner;  // set when the driver is a component
    bool driverIsComponent = false;
    TankCommand command;
    std::uint64_t commandsTaken = 0;
    int requestedAmmo = -1;
    float forwardSpeed = 0;
    std::array<float, 2> trackSpeed{0, 0};
};

} // namespace af
