#include "DriveController.h"

#include <cmath>
#include <string>

#include "DrivingControls.h"
#include "GunController.h"
#include "TrackAnimator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsWorld.h"

namespace af {

namespace {

// Below this speed (m/s) a tank without input counts as parked and the tracks hold it with the
// full brake instead of the rolling resistance.
constexpr float ParkingSpeed = 0.5f;
// Past its travel a spring meets the bump stop, this many times as stiff.
constexpr float BumpStopFactor = 5;

float Checked(const Object& o, const char* what, float value, float lo, float hi) {
    if (std::isfinite(value) && value >= lo && value <= hi) return value;
    float fixed = std::isfinite(value) ? Clamp(value, lo, hi) : lo;
    Log::Warning("drive on '" + o.Name() + "': " + what + " " + std::to_string(value) + " is outside " +
                 std::to_string(lo) + ".." + std::to_string(hi) + "; using " + std::to_string(fixed));
    return fixed;
}

Vec3 Flatten(const Vec3& v, const Vec3& normal) { return (v - normal * Dot(v, normal)).Normalized(); }

} // namespace

// Sums of the suspension pass that the traction pass works from.
struct DriveController::GroundState {
    float totalLoad = 0;
    std::array<float, 2> sideLoad{0, 0};
    std::array<Vec3, 2> sideCentre;  // load-weighted contact points, per track
    Vec3 weightedNormal;
    Vec3 springForce;  // everything the springs pushed with this step
};

void DriveController::OnCreate() {
    FindBody();
    if (!gun) gun.Reset(GetObject().GetComponent<GunController>());
    SetSettings(settings);
}

Body* DriveController::FindBody() {
    if (!body) body.Reset(GetObject().GetComponent<Body>());
    return body.Get();
}

void DriveController::Initialize() {
    if (!Driver())
        if (auto* own = GetObject().GetComponent<TankDriver>()) SetDriver(own);
    TankDriver* d = Driver();
    isAi = d && d->IsComputer();
    if (d) return;
    if (DrivingControls* controls = DrivingControls::current(GetEngine())) controls->Announce(*this);
}

void DriveController::SetGun(GunController* value) { gun.Reset(value); }

void DriveController::SetDriver(TankDriver* value) {
    driver = value;
    auto* component = dynamic_cast<Component*>(value);
    driverOwner.Reset(component);
    driverIsComponent = component != nullptr;
}

TankDriver* DriveController::Driver() const {
    if (driverIsComponent && !driverOwner) return nullptr;
    return driver;
}

TankCommand DriveController::TakeCommand() {
    TankCommand next;
    if (controllable && !externalControl)
        if (TankDriver* d = Driver()) {
            next = d->NextCommand(*this);
            ++commandsTaken;
        }
    if (requestedAmmo >= 0) {
        next.selectAmmo = requestedAmmo;
        requestedAmmo = -1;
    }
    return next.Checked();
}

void DriveController::SetSettings(const DriveSettings& value) {
    const Object& o = GetObject();
    DriveSettings s = value;
    s.wheelRadius = Checked(o, "wheel radius", s.wheelRadius, 0.05f, 2);
    s.restLength = Checked(o, "rest length", s.restLength, 0.02f, 2);
    s.stiffness = Checked(o, "stiffness", s.stiffness, 1, 1e8f);
    s.damping = Checked(o, "damping", s.damping, 0, 1e7f);
    s.engineForce = Checked(o, "engine force", s.engineForce, 0, 1e8f);
    s.brakeDeceleration = Checked(o, "brake deceleration", s.brakeDeceleration, 0, 50);
    s.idleDeceleration = Checked(o, "idle deceleration", s.idleDeceleration, 0, 50);
    s.reverseSpeedFactor = Checked(o, "reverse speed factor", s.reverseSpeedFactor, 0, 1);
    s.turnRate = Checked(o, "turn rate", s.turnRate, 0, 360);
    s.turnRateAtSpeed = Checked(o, "turn rate at speed", s.turnRateAtSpeed, 0, 1);
    s.turnAcceleration = Checked(o, "turn acceleration", s.turnAcceleration, 0, 3600);
    s.grip = Checked(o, "grip", s.grip, 0, 5);
    s.sideGrip = Checked(o, "side grip", s.sideGrip, 0, 5);
    s.uprightAngle = Checked(o, "upright angle", s.uprightAngle, 0, 180);
    s.uprightStrength = Checked(o, "upright strength", s.uprightStrength, 0, 1000);
    settings = std::move(s);
    contacts.assign(settings.wheels.size(), {});

    std::array<float, 2> sum{0, 0};
    std::array<int, 2> count{0, 0};
    for (const RoadWheel& w : settings.wheels) {
        sum[Index(w.side)] += std::fabs(w.anchor.x);
        ++count[Index(w.side)];
    }
    for (size_t side = 0; side < 2; ++side)
        halfGauge[side] = count[side] > 0 ? sum[side] / static_cast<float>(count[side]) : 1.2f;
}

void DriveController::SetTrackAnimator(TrackSide side, TrackAnimator* animator) {
    Animator& a = animators[Index(side)];
    a.animator = animator;
    auto* component = dynamic_cast<Component*>(animator);
    a.owner.Reset(component);
    a.ownedByComponent = component != nullptr;
}

TrackAnimator* DriveController::GetTrackAnimator(TrackSide side) const {
    const Animator& a = animators[Index(side)];
    if (a.ownedByComponent && !a.owner) return nullptr;
    return a.animator;
}

int DriveController::GroundedWheels() const {
    int n = 0;
    for (const WheelContact& c : contacts) n += c.grounded ? 1 : 0;
    return n;
}

void DriveController::OnPhysicsStep() {
    const float dt = GetEngine().time.deltaTime;
    if (!(dt > 0)) return;
    ApplyCommand(TakeCommand(), dt);
}

void DriveController::ApplyCommand(const TankCommand& value, float dt) {
    // A switched-off tank rolls to a stop; its gun does nothing either.
    command = controllable ? value.Checked() : TankCommand{};
    Body* b = FindBody();
    if (b && !b->IsKinematic() && b->World()) {
        if (command.halt) b->SetVelocity(Vec3::Zero());
        GroundState ground;
        Suspend(*b, ground);
        Drive(*b, dt, ground);
        KeepUpright(*b);
    }
    if (GunController* g = gun.Get()) g->Step(command, dt);
}

void DriveController::KeepUpright(Body& b) {
    if (!(settings.uprightAngle > 0) || !(settings.uprightStrength > 0)) return;
    Vec3 up = GetObject().Rotation() * Vec3::Up();
    float tilt = AngleBetween(up, Vec3::Up());
    if (tilt <= settings.uprightAngle) return;
    Vec3 axis = Cross(up, Vec3::Up()).Normalized();  // turning about it brings the hull's up back up
    if (axis == Vec3{}) axis = GetObject().Rotation() * Vec3::Forward();  // upside down: roll either way
    float excess = (tilt - settings.uprightAngle) * DegToRad;
    float spin = Dot(b.AngularVelocity(), axis);
    float k = settings.uprightStrength;
    b.AddTorque(axis * (k * excess - 2 * std::sqrt(k) * spin), ForceMode::Acceleration);
}

void DriveController::Suspend(Body& b, GroundState& ground) {
    const Object& o = GetObject();
    Vec3 up = o.Rotation() * Vec3::Up();
    PhysicsWorld& world = *b.World();
    float reach = settings.restLength + settings.wheelRadius;
    contacts.resize(settings.wheels.size());
    // The wheels' rays go out together: they lie within the hull's reach of each other.
    wheelRays.resize(settings.wheels.size());
    for (size_t i = 0; i < settings.wheels.size(); ++i) wheelRays[i] = {o.TransformPoint(settings.wheels[i].anchor), -up, reach};
    world.Raycasts(wheelRays, wheelHits);
    for (size_t i = 0; i < settings.wheels.size(); ++i) {
        WheelContact& c = contacts[i];
        c = {};
        const Vec3 anchor = wheelRays[i].origin;
        const std::optional<RayHit>& hit = wheelHits[i];
        // Wheels roll on the ground and on props, not on other vehicles: a tank meeting another
        // meets it with its hull, instead of being lifted onto it by its springs.
        if (!hit || hit->body == &b || (hit->body && hit->body->GetObject().GetComponent<DriveController>())) continue;
        float compression = reach - hit->distance;
        float travel = std::min(compression, settings.restLength);
        float beyond = std::max(compression - settings.restLength, 0.0f);
        // The damper works on the hull's speed relative to what it stands on (another tank, a crate).
        Vec3 relative = b.PointVelocity(anchor);
        if (hit->body) relative -= hit->body->PointVelocity(hit->point);
        float closing = -Dot(relative, up);
        float load = settings.stiffness * (travel + beyond * BumpStopFactor) + settings.damping * closing;
        load = std::max(load, 0.0f);  // a spring pushes, it never pulls the hull down

        c.grounded = true;
        c.compression = compression;
        c.load = load;
        c.point = hit->point;
        c.normal = hit->normal;
        c.ground = hit->collider;
        if (load <= 0) continue;
        b.AddForceAtPosition(up * load, anchor);
        size_t side = Index(settings.wheels[i].side);
        ground.totalLoad += load;
        ground.sideLoad[side] += load;
        ground.sideCentre[side] += hit->point * load;
        ground.weightedNormal += hit->normal * load;
        ground.springForce += up * load;
    }
}

// The acceleration along the ground the tracks aim for this step, and the force they may use.
struct LongitudinalGoal {
    float acceleration;
    float forceLimit;
};

void DriveController::Drive(Body& b, float dt, const GroundState& ground) {
    const Object& o = GetObject();
    Quat rotation = o.Rotation();
    Vec3 up = rotation * Vec3::Up();
    Vec3 normal = ground.totalLoad > 0 ? ground.weightedNormal.Normalized() : up;
    if (normal == Vec3{}) normal = up;
    Vec3 forward = Flatten(rotation * Vec3::Forward(), normal);
    if (forward == Vec3{}) forward = rotation * Vec3::Forward();
    Vec3 right = Cross(normal, forward);

    Vec3 velocity = b.Velocity();
    forwardSpeed = Dot(velocity, forward);
    float sideSpeed = Dot(velocity, right);
    float yawRate = Dot(b.AngularVelocity(), normal);  // rad/s, positive turns right
    // A right turn runs the left track faster than the right one.
    trackSpeed[0] = forwardSpeed + yawRate * halfGauge[0];
    trackSpeed[1] = forwardSpeed - yawRate * halfGauge[1];
    if (ground.totalLoad <= 0) return;  // in the air the tracks have nothing to push on
    // A tank driven from another machine is moved by that machine's state: its tracks neither
    // push nor brake here (they would drag the copy behind it); the springs still carry it.
    if (externalControl) return;

    const float gasIn = command.throttle;
    const float brakeIn = command.brake;
    const float steerIn = command.steering;
    float mass = b.Mass();
    float vMax = std::max(std::isfinite(maxSpeed) ? maxSpeed : 0.0f, 0.0f) / 3.6f;

    // Gravity and the springs (which lean with the hull) already push along the ground; the
    // tracks supply the rest, so the hull gets exactly the acceleration asked for, which is what
    // lets a parked tank stand on a slope without creeping.
    Vec3 known = ground.springForce;
    if (b.UsesGravity()) known += b.World()->Gravity() * mass;

    LongitudinalGoal goal{};
    if (brakeIn > 0.01f) {
        goal = {-forwardSpeed / dt, brakeIn * settings.brakeDeceleration * mass};
    } else if (std::fabs(gasIn) > 0.01f) {
        float target = gasIn * vMax * (gasIn < 0 ? settings.reverseSpeedFactor : 1.0f);
        float change = target - forwardSpeed;
        bool speedingUp = change * target > 0 && std::fabs(forwardSpeed) < std::fabs(target) + 0.01f;
        float limit = speedingUp ? settings.engineForce
                                 : std::max(settings.engineForce, settings.brakeDeceleration * mass);
        goal = {change / dt, limit};
    } else {
        float decel = std::fabs(forwardSpeed) < ParkingSpeed ? settings.brakeDeceleration : settings.idleDeceleration;
        goal = {-forwardSpeed / dt, decel * mass};
    }
    float longLimit = std::min(goal.forceLimit, settings.grip * ground.totalLoad);
    float longForce = Clamp(mass * goal.acceleration - Dot(known, forward), -longLimit, longLimit);
    float sideLimit = settings.sideGrip * ground.totalLoad;
    float sideForce = Clamp(-mass * sideSpeed / dt - Dot(known, right), -sideLimit, sideLimit);

    // Each track pushes in proportion to the weight on it, at the height of the centre of mass
    // so that the push neither pitches nor rolls the hull (the springs would rock on every start).
    Vec3 traction = forward * longForce + right * sideForce;
    Vec3 centreOfMass = b.WorldCenterOfMass();
    for (size_t side = 0; side < 2; ++side) {
        if (ground.sideLoad[side] <= 0) continue;
        float share = ground.sideLoad[side] / ground.totalLoad;
        Vec3 contact = ground.sideCentre[side] / ground.sideLoad[side];
        Vec3 at = contact + normal * Dot(centreOfMass - contact, normal);
        b.AddForceAtPosition(traction * share, at);
    }

    // Skid steering: the tracks turn the hull toward the commanded yaw rate, slower at speed.
    float speedShare = vMax > 0 ? Clamp01(std::fabs(forwardSpeed) / vMax) : 0;
    float maxRate = settings.turnRate * DegToRad * (1 + (settings.turnRateAtSpeed - 1) * speedShare);
    float targetRate = steerIn * maxRate;
    float maxTurnAcceleration = settings.turnAcceleration * DegToRad;
    float gravity = b.World()->Gravity().Length();
    float contactShare = gravity > 0 ? Clamp01(ground.totalLoad / (mass * gravity)) : 1.0f;
    float turn = Clamp((targetRate - yawRate) / dt, -maxTurnAcceleration, maxTurnAcceleration) * contactShare;
    b.AddTorque(normal * turn, ForceMode::Acceleration);
}

void DriveController::OnFrame() {
    for (TrackSide side : {TrackSide::Left, TrackSide::Right}) {
        float speed = trackSpeed[Index(side)];
        if (std::fabs(speed) < StillTrackSpeed) continue;
        if (TrackAnimator* animator = GetTrackAnimator(side)) animator->MoveTrackByDir(speed > 0 ? 1 : -1, std::fabs(speed) * 3.6f);
    }
}

} // namespace af
