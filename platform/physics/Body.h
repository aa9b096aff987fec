#pragma once
// A rigid body: makes its object (and the colliders on it and on its children, down to the
// next Body) move under gravity, forces and contacts. The world writes the simulated pose back
// to the object after every physics step; moving the object yourself teleports the body at the
// next step. Called by game code and the vehicle kit, usually from OnPhysicsStep.
//
// Units: kilograms, metres, seconds, radians for angular quantities. Drag is a per-second
// damping: each step multiplies the velocity by 1 / (1 + drag × dt), so 0 means none and
// drag = 1 loses about 63% of the speed in 1 s (angular drag the same for the spin).
//
// A body without a world (no PhysicsWorld on its engine) keeps its settings and does nothing.
#include <memory>
#include <optional>

#include "PhysicsTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace af {

class PhysicsWorld;
struct BodyState;

class Body : public Component {
public:
    Body();
    ~Body() override;

    float Mass() const;
    void SetMass(float kilograms);  // clamped to > 0 (logged)
    float Drag() const;
    void SetDrag(float perSecond);  // clamped to ≥ 0 (logged)
    float AngularDrag() const;
    void SetAngularDrag(float perSecond);

    // Kinematic bodies follow their object's transform (or MovePosition/MoveRotation), ignore
    // forces and gravity, and push dynamic bodies out of the way without being pushed back.
    bool IsKinematic() const;
    void SetKinematic(bool kinematic);
    bool UsesGravity() const;
    void SetUseGravity(bool use);
    // Continuous collision detection: a fast, small body (a shell) is swept along its path so it
    // cannot pass through a thin wall in one step.
    bool ContinuousCollision() const;
    void SetContinuousCollision(bool on);
    // A resting body falls asleep to save work; vehicles switch this off so their own forces
    // always act.
    bool SleepingAllowed() const;
    void SetSleepingAllowed(bool allowed);
    bool IsSleeping() const;
    void WakeUp();

    // Pose of the body's object (not of the centre of mass). Setting it teleports at once.
    Vec3 Position() const;
    Quat Rotation() const;
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    // Kinematic: moved there during the next step, pushing what is in the way.
    // Dynamic: the same as SetPosition/SetRotation.
    void MovePosition(const Vec3& world);
    void MoveRotation(const Quat& world);

    Vec3 Velocity() const;
    void SetVelocity(const Vec3& metresPerSecond);
    Vec3 AngularVelocity() const;  // world axes, rad/s
    void SetAngularVelocity(const Vec3& radiansPerSecond);
    // Velocity of a world point moving with the body.
    Vec3 PointVelocity(const Vec3& worldPoint) const;

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    // A force at a world point: pushes and turns.
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    // Pushes away from `centre` with `force` × (1 − distance / radius), the distance measured
    // from the centre to the body's centre of mass; nothing beyond the radius (radius ≤ 0: no
    // falloff, any distance). The direction is taken from a point `upwardsModifier` metres
    // below the centre, so a positive modifier lifts bodies as well as pushing them away.
    // Applied at the centre of mass (no spin).
    void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // The box around the body's solid colliders where queries find them now; none while the
    // body is out of the simulation. A ray that misses it cannot hit any of them.
    std::optional<Bounds> WorldBounds() const;

    // Centre of mass in the object's local space: the volume-weighted centre of the body's
    // solid colliders unless overridden.
    Vec3 CenterOfMass() const;
    Vec3 WorldCenterOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();

    // Poses at the last two physics steps, for drawing between them: alpha 0 is the previous
    // step, 1 the latest (PhysicsWorld::InterpolationAlpha gives the frame's value).
    Pose PreviousPose() const;
    Pose CurrentPose() const;
    Pose InterpolatedPose(float alpha) const;

    PhysicsWorld* World() const { return world; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    friend struct PhysicsAccess;
    std::unique_ptr<BodyState> state;  // Bullet's rigid body lives behind it
    PhysicsWorld* world = nullptr;
};

} // namespace af
