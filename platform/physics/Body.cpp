/*
 * Holds a body's settings and its Bullet rigid body in one BodyState and passes changes on to the
 * world. Mass, gravity, sleeping and continuous collision go through ApplyBodySettings at once,
 * while a change of kinematic mode, centre of mass or enabled state marks structureDirty for the
 * next sync. Poses are set on the object and teleported, or stored as a kinematic target. Forces
 * and velocities go straight to the Bullet body and wake it; a kinematic body drops them.
 */
#include "Body.h"

#include <cmath>
#include <string>

#include "PhysicsInternal.h"
#include "WorldImpl.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {
namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float CheckedDrag(float value, const Body& b, const char* what) {
    if (value >= 0 && std::isfinite(value)) return value;
    Log::Warning("body on '" + b.GetObject().Name() + "': " + what + " " + std::to_string(value) + " is not usable; using 0");
    return 0;
}

bool CheckedInput(const Vec3& v, const Body& b, const char* what) {
    if (Finite(v)) return true;
    Log::Error("body on '" + b.GetObject().Name() + "': " + what + " is not finite; ignored");
    return false;
}

} // namespace

BodyState::BodyState() {
    // The Bullet body exists from construction, with an empty shape and no motion state, so
    // velocities and forces can be set before any world has registered it.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &EmptyShape(), btVector3(0.1f, 0.1f, 0.1f));
    rigid = std::make_unique<btRigidBody>(info);
}

BodyState::~BodyState() = default;

Body::Body() : state(std::make_unique<BodyState>()) {}

Body::~Body() {
    if (world) world->impl->Unregister(*this);
}

void Body::OnCreate() {
    if (!world) world = GetEngine().Service<PhysicsWorld>();
    if (world) world->impl->Register(*this);
}

void Body::OnEnable() {
    // Looks for the world again, since it may have been added to the engine after this body was
    // created.
    if (!world) OnCreate();
    if (world) world->impl->structureDirty = true;
}

void Body::OnDisable() {
    if (world) world->impl->structureDirty = true;
}

void Body::OnDestroyed() {
    if (world) world->impl->Unregister(*this);
}

float Body::Mass() const { return state->mass; }

void Body::SetMass(float kilograms) {
    // Written as !(x > 0) so that NaN is caught as well. A finite negative mass loses its sign, -5
    // becoming 5; zero, NaN and infinities become 1.
    if (!(kilograms > 0) || !std::isfinite(kilograms)) {
        float fixed = std::isfinite(kilograms) && kilograms < 0 ? -kilograms : 1.0f;
        Log::Warning("body on '" + GetObject().Name() + "': mass " + std::to_string(kilograms) +
                     " is not usable; using " + std::to_string(fixed));
        kilograms = fixed;
    }
    state->mass = kilograms;
    if (world) world->impl->ApplyBodySettings(*this);
}

float Body::Drag() const { return state->drag; }
void Body::SetDrag(float perSecond) { state->drag = CheckedDrag(perSecond, *this, "drag"); }
float Body::AngularDrag() const { return state->angularDrag; }
void Body::SetAngularDrag(float perSecond) { state->angularDrag = CheckedDrag(perSecond, *this, "angular drag"); }

bool Body::IsKinematic() const { return state->kinematic; }

void Body::SetKinematic(bool kinematic) {
    if (state->kinematic == kinematic) return;
    state->kinematic = kinematic;
    state->kinematicChanged = true;  // Bullet keeps kinematic bodies in other lists: re-added at the next sync
    if (world) world->impl->structureDirty = true;
}

bool Body::UsesGravity() const { return state->useGravity; }

void Body::SetUseGravity(bool use) {
    state->useGravity = use;
    if (world) world->impl->ApplyBodySettings(*this);
}

bool Body::ContinuousCollision() const { return state->continuous; }

void Body::SetContinuousCollision(bool on) {
    state->continuous = on;
    if (world) world->impl->ApplyBodySettings(*this);
}

bool Body::SleepingAllowed() const { return state->sleepingAllowed; }

void Body::SetSleepingAllowed(bool allowed) {
    state->sleepingAllowed = allowed;
    if (world) world->impl->ApplyBodySettings(*this);
}

bool Body::IsSleeping() const { return state->inWorld && state->rigid->getActivationState() == ISLAND_SLEEPING; }

void Body::WakeUp() { state->rigid->activate(true); }

std::optional<Bounds> Body::WorldBounds() const {
    if (!world) return std::nullopt;
    // As a query would: what changed since the last step is built first.
    if (world->impl->structureDirty) world->impl->SyncStructure();
    if (!state->inWorld || state->children.empty()) return std::nullopt;
    // The box the broadphase holds: refreshed after every step and every teleport.
    const btBroadphaseProxy* proxy = state->rigid->getBroadphaseHandle();
    if (!proxy) return std::nullopt;
    return Bounds{FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)};
}

Vec3 Body::Position() const { return GetObject().Position(); }
Quat Body::Rotation() const { return GetObject().Rotation(); }

void Body::SetPosition(const Vec3& p) {
    if (!CheckedInput(p, *this, "position")) return;
    GetObject().SetPosition(p);
    // Teleports at once, where moving the object directly would wait for the next step. A body out
    // of the simulation has only its object moved.
    if (world && state->inWorld) world->impl->Teleport(*this, {p, GetObject().Rotation()});
}

void Body::SetRotation(const Quat& q) {
    GetObject().SetRotation(q.Normalized());
    if (world && state->inWorld) world->impl->Teleport(*this, {GetObject().Position(), GetObject().Rotation()});
}

void Body::MovePosition(const Vec3& p) {
    if (!state->kinematic) return SetPosition(p);
    if (!CheckedInput(p, *this, "position")) return;
    // The target is a whole pose, so the first call fills in the half it was not given. A
    // MoveRotation that follows before the target is used finds hasKinematicTarget set and keeps
    // this position.
    if (!state->hasKinematicTarget) state->kinematicTarget.rotation = GetObject().Rotation();
    state->kinematicTarget.position = p;
    state->hasKinematicTarget = true;
}

void Body::MoveRotation(const Quat& q) {
    if (!state->kinematic) return SetRotation(q);
    if (!state->hasKinematicTarget) state->kinematicTarget.position = GetObject().Position();
    state->kinematicTarget.rotation = q.Normalized();
    state->hasKinematicTarget = true;
}

Vec3 Body::Velocity() const { return FromBt(state->rigid->getLinearVelocity()); }

void Body::SetVelocity(const Vec3& v) {
    if (state->kinematic || !CheckedInput(v, *this, "velocity")) return;
    state->rigid->setLinearVelocity(ToBt(v));
    state->rigid->activate(true);
}

Vec3 Body::AngularVelocity() const { return FromBt(state->rigid->getAngularVelocity()); }

void Body::SetAngularVelocity(const Vec3& w) {
    if (state->kinematic || !CheckedInput(w, *this, "angular velocity")) return;
    state->rigid->setAngularVelocity(ToBt(w));
    state->rigid->activate(true);
}

Vec3 Body::PointVelocity(const Vec3& worldPoint) const {
    // Despite its name, Bullet's call takes the offset from the centre of mass in world axes and
    // returns velocity + spin × offset. A spin of 2 rad/s about Y with a point 3 m along +X adds 6
    // m/s towards -Z.
    return FromBt(state->rigid->getVelocityInLocalPoint(ToBt(worldPoint - WorldCenterOfMass())));
}

void Body::AddForce(const Vec3& f, ForceMode mode) {
    if (state->kinematic || !CheckedInput(f, *this, "force")) return;
    btRigidBody& r = *state->rigid;
    // Force and Acceleration add to the force Bullet applies over the step; Impulse and
    // VelocityChange alter the velocity now. An acceleration needs the mass to become a force: 3
    // m/s² on 1200 kg is 3600 N.
    switch (mode) {
    case ForceMode::Force: r.applyCentralForce(ToBt(f)); break;
    case ForceMode::Acceleration: r.applyCentralForce(ToBt(f * state->mass)); break;
    case ForceMode::Impulse: r.applyCentralImpulse(ToBt(f)); break;
    case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + ToBt(f)); break;
    }
    r.activate(true);
}

void Body::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(GetObject().Rotation() * f, mode); }

void Body::AddTorque(const Vec3& t, ForceMode mode) {
    if (state->kinematic || !CheckedInput(t, *this, "torque")) return;
    btRigidBody& r = *state->rigid;
    // The inertia in world axes turns an angular acceleration into the torque that gives it.
    auto worldInertia = [&](const btVector3& v) {
        // Bullet keeps the inertia as three numbers along the body's own axes, so the vector is
        // turned into those axes, scaled and turned back. With local inertia (1, 2, 3) and a
        // quarter turn about Z, world X lies along the local Y axis, so (1, 0, 0) becomes (2, 0,
        // 0).
        const btMatrix3x3& basis = r.getWorldTransform().getBasis();
        btVector3 local = basis.transpose() * v;
        return basis * (local * r.getLocalInertia());
    };
    switch (mode) {
    case ForceMode::Force: r.applyTorque(ToBt(t)); break;
    case ForceMode::Acceleration: r.applyTorque(worldInertia(ToBt(t))); break;
    case ForceMode::Impulse: r.applyTorqueImpulse(ToBt(t)); break;
    case ForceMode::VelocityChange: r.setAngularVelocity(r.getAngularVelocity() + ToBt(t)); break;
    }
    r.activate(true);
}

void Body::AddRelativeTorque(const Vec3& t, ForceMode mode) { AddTorque(GetObject().Rotation() * t, mode); }

void Body::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    if (state->kinematic || !CheckedInput(f, *this, "force") || !CheckedInput(worldPoint, *this, "force position"))
        return;
    btRigidBody& r = *state->rigid;
    btVector3 arm = ToBt(worldPoint - WorldCenterOfMass());
    switch (mode) {
    case ForceMode::Force: r.applyForce(ToBt(f), arm); break;
    case ForceMode::Acceleration: r.applyForce(ToBt(f * state->mass), arm); break;
    case ForceMode::Impulse: r.applyImpulse(ToBt(f), arm); break;
    // Multiplied by the mass, the impulse changes the velocity of the centre of mass by `f`; the
    // spin it adds still depends on the inertia.
    case ForceMode::VelocityChange: r.applyImpulse(ToBt(f * state->mass), arm); break;
    }
    r.activate(true);
}

void Body::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
        !CheckedInput(centre, *this, "explosion centre")) {
        Log::Error("body on '" + GetObject().Name() + "': explosion with non-finite values; ignored");
        return;
    }
    Vec3 target = WorldCenterOfMass();
    float distance = Distance(target, centre);
    if (radius > 0 && distance > radius) return;
    // Force 1000 with radius 10 and distance 4 gives a falloff of 0.6, so 600. At exactly the
    // radius the force is 0, yet AddForce still wakes a dynamic body.
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // Lowering the origin changes the direction only, not the distance used above. A body 4 m away
    // at the same height with a modifier of 3 is pushed along (0.8, 0.6), so 600 becomes 480
    // outwards and 360 up.
    Vec3 from = centre - Vec3::Up() * upwardsModifier;
    Vec3 direction = (target - from).Normalized();
    // At the shifted origin itself there is no direction to normalise, so the push goes straight
    // up.
    if (direction == Vec3{}) direction = Vec3::Up();
    AddForce(direction * (force * falloff), mode);
}

// The override is kept apart from the computed centre, so clearing the flag is enough to get
// `center` back here.
Vec3 Body::CenterOfMass() const { return state->centerOverridden ? state->centerOverride : state->center; }

Vec3 Body::WorldCenterOfMass() const {
    const Object& o = GetObject();
    return o.Position() + o.Rotation() * CenterOfMass();
}

void Body::SetCenterOfMass(const Vec3& local) {
    if (!CheckedInput(local, *this, "centre of mass")) return;
    state->centerOverridden = true;
    state->centerOverride = local;
    state->needsRebuild = true;
    if (world) world->impl->structureDirty = true;
}

void Body::ResetCenterOfMass() {
    state->centerOverridden = false;
    state->needsRebuild = true;
    if (world) world->impl->structureDirty = true;
}

Pose Body::PreviousPose() const { return state->previous; }
Pose Body::CurrentPose() const { return state->current; }

Pose Body::InterpolatedPose(float alpha) const {
    // Clamping keeps the drawn pose between the two steps, with no extrapolation: x going from 2
    // to 6 gives 3 at alpha 0.25 and stays 6 at alpha 1.5.
    float a = Clamp01(alpha);
    return {Lerp(state->previous.position, state->current.position, a),
            Slerp(state->previous.rotation, state->current.rotation, a)};
}

} // namespace af
