#pragma once
// The drive of a tracked vehicle. Sits on the tank's root object beside its Body and turns the
// inputs (gas, brake, hull steering) into forces on every physics step: a ray-cast spring and
// damper per road wheel carries the hull, the tracks push toward a target speed limited by the
// maximum speed and by their grip, kill side slip, and skid-steer the hull (on the spot at zero
// gas). With no input the tracks hold the tank where it stands, on a slope too.
//
// Who writes the inputs: the player's DrivingControls through SetPlayerInput (ignored while the
// tank is computer-driven, switched off or driven from another machine), or the game's AI, which
// writes the fields directly. The game's tank controller sets maxSpeed and switches `controllable`
// off when the tank is destroyed.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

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
    // The game's answer to "is this tank computer-driven?", asked by Initialize(). Empty: no.
    static std::function<bool(const Object&)> isComputerDriven;
    // Called by Initialize() for a tank that is not computer-driven. Empty: the tank is handed
    // to the DrivingControls found in the scene, if any.
    static std::function<void(DriveController&)> announcePlayerTank;

    // The control switch: while off no input is accepted and the tank rolls to a stop.
    bool controllable = true;
    float maxSpeed = 40;  // km/h
    // True while the AI drives: player input is ignored. A template setting until Initialize().
    bool isAi = false;
    // True for a tank driven from another machine: local input never reaches it.
    bool externalControl = false;

    // Inputs. gas: -1..1 (the AI uses 0..1), brake: 0..1, steering: -1..1, positive = right.
    float gas = 0;
    float brake = 0;
    float steering = 0;

    // Sets the AI flag from isComputerDriven and announces a player's tank. Run once per
    // spawned tank, after the game has set its statistics.
    void Initialize();
    bool AcceptsPlayerInput() const { return controllable && !isAi && !externalControl; }
    // The player's input path; does nothing unless AcceptsPlayerInput().
    void SetPlayerInput(float gasInput, float brakeInput, float steeringInput);

    // Checked copy: out-of-range values are clamped, with a warning naming the object.
    void SetSettings(const DriveSettings& value);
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
    void Suspend(Body& body, GroundState& ground);
    void Drive(Body& body, float dt, const GroundState& ground);
    void KeepUpright(Body& body);

    DriveSettings settings;
    std::vector<WheelContact> contacts;
    std::array<float, 2> halfGauge{1.2f, 1.2f};
    Handle<Body> body;
    Handle<GunController> gun;
    Handle<Component> tankController;
    std::array<Animator, 2> animators;
    float forwardSpeed = 0;
    std::array<float, 2> trackSpeed{0, 0};
};

} // namespace af
