#include "Autopilot.h"

#include <cmath>
#include <limits>
#include <optional>

#include "game/ai/NavMeshHolder.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/GunController.h"

namespace {

constexpr float Gravity = 9.81f;
// Where it aims on a tank: the root sits at the road wheels' anchors, the hull's middle is
// about this far above.
constexpr float AimHeight = 0.9f;
// Hull steering saturates at this bearing (deg); past TurnOnSpotAngle the tank stops to turn.
constexpr float FullSteerAngle = 30;
constexpr float TurnOnSpotAngle = 55;

af::Vec3 ToVec(const af::NavVec3& v) { return {v.x, v.y, v.z}; }

// The first collider along a ray that is not part of `self` (a ray from the barrel starts
// inside the tank's own turret), with its distance from `origin`.
std::optional<af::RayHit> CastPast(af::PhysicsWorld& world, const af::Object& self, af::Vec3 origin,
                                   const af::Vec3& direction, float maxDistance) {
    if (direction.SquaredLength() <= 0) return std::nullopt;
    const af::Vec3 dir = direction.Normalized();
    constexpr float Nudge = 0.01f;
    af::Vec3 from = origin;
    float left = maxDistance;
    for (int i = 0; i < 16 && left > 0; ++i) {
        std::optional<af::RayHit> hit = world.Raycast(from, dir, left);
        if (!hit) return std::nullopt;
        const af::Object& struck = hit->collider->GetObject();
        if (&struck != &self && !struck.IsChildOf(&self)) {
            hit->distance = af::Distance(origin, hit->point);
            return hit;
        }
        from = hit->point + dir * Nudge;
        left -= hit->distance + Nudge;
    }
    return std::nullopt;
}

TankController* TankOf(const af::RayHit& hit) {
    return hit.collider ? hit.collider->GetObject().GetComponentInParent<TankController>() : nullptr;
}

// Bearing of a world point from the object's forward on its ground plane, deg, positive right.
float Bearing(const af::Object& from, const af::Vec3& point) {
    const af::Vec3 local = from.InverseTransformPoint(point);
    if (std::hypot(local.x, local.z) < 1e-4f) return 0;
    return std::atan2(local.x, local.z) * af::RadToDeg;
}

} // namespace

void Autopilot::OnFirstFrame() {
    af::Object& tank = GetObject();
    self.Reset(tank.GetComponent<TankController>());
    drive.Reset(tank.GetComponent<af::DriveController>());
    gun.Reset(drive ? drive->Gun() : tank.GetComponent<af::GunController>());
    // The controls the tank announced itself to when it was spawned.
    for (af::DrivingControls* c : GetEngine().FindAll<af::DrivingControls>())
        for (af::DriveController* d : c->Tanks())
            if (d == drive.Get()) controls.Reset(c);
    navigator.SetMesh(NavMeshHolder::Find(GetEngine()));
    watchFrom = tank.Position();
    replanTimer = 0;
}

void Autopilot::OnDisable() { ReleaseControls(); }

void Autopilot::ReleaseControls() {
    if (af::DrivingControls* c = controls.Get()) c->ReleaseAll();
}

void Autopilot::OnFrame() {
    af::DrivingControls* c = controls.Get();
    TankController* own = self.Get();
    if (!c || !own || own->IsDestroy() || !drive || !drive->AcceptsPlayerInput()) {
        activity = "idle";
        return;
    }
    const float dt = GetEngine().time.deltaTime;
    if (dt <= 0) return;  // frozen: a result screen or an advertisement

    replanTimer -= dt;
    repairTimer -= dt;
    closeInLeft -= dt;
    if (replanTimer <= 0 || (target && target->IsDestroy())) {
        replanTimer = settings.replanInterval;
        ChooseTarget();
        Replan();
    }
    ManageShellsAndRepairs();

    if (!target) {
        activity = "idle";
        ReleaseControls();
        c->SetHeld(af::ControlButton::Brake, true);
        return;
    }
    const af::Object* outlet = gun && gun->BarrelOutlet() ? gun->BarrelOutlet() : nullptr;
    const af::Vec3 eye = gun && gun->MainGun() ? gun->MainGun()->Position() : GetObject().Position();
    const bool lineOfFire = LineOfFire(outlet ? outlet->Position() : eye);
    const float distance = af::Distance(GetObject().Position(), target->GetObject().Position());
    Drive(dt, lineOfFire, distance);
    Aim(dt);
    MaybeFire(lineOfFire);
}

void Autopilot::ChooseTarget() {
    const GameManager* gm = GameManager::instance;
    const TankController* own = self.Get();
    if (!gm || !own) return;
    const af::Vec3 here = GetObject().Position();
    TankController* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (TankController* t : gm->allTanks) {
        if (!t || t == own || t->team == own->team || t->IsDestroy()) continue;
        const float d = af::Distance(here, t->GetObject().Position());
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    TankController* current = target.Get();
    if (current && !current->IsDestroy() && nearest != current) {
        // Keep the one it is fighting unless another is clearly nearer, or the two would
        // trade places every replan.
        const float kept = af::Distance(here, current->GetObject().Position());
        if (best > kept * settings.switchMargin) return;
    }
    target.Reset(nearest);
}

void Autopilot::Replan() {
    path = af::NavPath{};
    corner = 1;
    if (!target || !navigator.Mesh()) return;
    const af::Vec3 from = GetObject().Position();
    const af::Vec3 to = target->GetObject().Position();
    navigator.SetPosition({from.x, from.y, from.z});
    navigator.CalculatePath({to.x, to.y, to.z}, path);
}

void Autopilot::Drive(float dt, bool lineOfFire, float distance) {
    af::DrivingControls& c = *controls.Get();
    const af::Object& tank = GetObject();

    if (unstickLeft > 0) {
        unstickLeft -= dt;
        activity = "unstick";
        c.SetHeld(af::ControlButton::Brake, false);
        c.SetAxis(af::ControlAxis::Gas, -1);
        c.SetAxis(af::ControlAxis::Steering, unstickSteer);
        if (unstickLeft <= 0) replanTimer = 0;
        return;
    }

    // A clear straight line is not a clear arc: a shell that keeps missing meets a crest or a
    // prop on its way, so it closes in until nearer shots land.
    const bool closingIn = closeInLeft > 0 && distance > settings.tooClose;
    if (lineOfFire && distance <= settings.fightDistance && !closingIn) {
        activity = "fight";
        watchTime = 0;
        watchFrom = tank.Position();
        c.SetAxis(af::ControlAxis::Steering, 0);
        if (distance < settings.tooClose) {
            c.SetHeld(af::ControlButton::Brake, false);
            c.SetAxis(af::ControlAxis::Gas, -0.6f);
        } else {
            c.SetAxis(af::ControlAxis::Gas, 0);
            c.SetHeld(af::ControlButton::Brake, true);
        }
        return;
    }

    activity = closingIn ? "close in" : "seek";
    // The next corner not yet reached; without a path, straight at the target.
    af::Vec3 point = target->GetObject().Position();
    if (path.Ok() && path.corners.size() >= 2) {
        while (corner + 1 < path.corners.size() &&
               af::Distance(tank.Position(), ToVec(path.corners[corner])) < settings.cornerReached)
            ++corner;
        point = ToVec(path.corners[corner]);
    }
    const float bearing = Bearing(tank, point);
    const float steer = af::Clamp(bearing / FullSteerAngle, -1, 1);
    const float gas = std::fabs(bearing) > TurnOnSpotAngle ? 0.0f : 1.0f - std::fabs(bearing) / 90.0f;
    c.SetHeld(af::ControlButton::Brake, false);
    c.SetAxis(af::ControlAxis::Steering, steer);
    c.SetAxis(af::ControlAxis::Gas, gas);

    if (CheckStuck(dt, true)) {
        unstickLeft = settings.unstickSeconds;
        // Back out swinging the nose towards where it wanted to go; when that was tried last
        // time and it is stuck again, the other way.
        const float towards = bearing >= 0 ? 1.0f : -1.0f;
        unstickSteer = (++unstickTries % 2 == 1) ? towards : -towards;
    }
}

bool Autopilot::CheckStuck(float dt, bool wantsToMove) {
    const af::Vec3 here = GetObject().Position();
    if (!wantsToMove) {
        watchTime = 0;
        watchFrom = here;
        return false;
    }
    watchTime += dt;
    if (af::Distance(here, watchFrom) >= settings.stuckDistance) {
        watchTime = 0;
        watchFrom = here;
        return false;
    }
    if (watchTime < settings.stuckSeconds) return false;
    watchTime = 0;
    watchFrom = here;
    return true;
}

af::Vec3 Autopilot::AimPoint() const {
    return target->GetObject().Position() + target->GetObject().Up() * AimHeight;
}

float Autopilot::MuzzleVelocity() const {
    const af::AmmoRow* row = gun ? gun->SelectedRow() : nullptr;
    return row && row->velocity > 0 ? static_cast<float>(row->velocity) : 160.0f;
}

void Autopilot::Aim(float dt) {
    af::DrivingControls& c = *controls.Get();
    af::GunController* g = gun.Get();
    if (!g || !g->Turret() || !g->MainGun()) return;
    const af::Vec3 aim = AimPoint();

    // Turret: the bearing of the aim point from the turret's pivot in the hull's frame. The
    // input reaches the gun at the next frame, so it asks for half the error per frame.
    const af::Vec3 local = GetObject().InverseTransformPoint(aim) - g->Turret()->localPosition;
    const float wantedYaw = std::atan2(local.x, local.z) * af::RadToDeg;
    const float yawError = af::WrapAngle(wantedYaw - g->TurretYaw());
    const float turnPerFrame = std::max(g->rotationSpeed, 1.0f) * dt;
    c.SetAxis(af::ControlAxis::Turret, af::Clamp(0.5f * yawError / turnPerFrame, -1, 1));

    // Gun: the elevation to the aim point seen from the turret, raised by the shell's drop.
    const af::Vec3 d = g->Turret()->InverseTransformDirection(aim - g->MainGun()->Position());
    const float range = std::sqrt(d.x * d.x + d.z * d.z);
    const float v = MuzzleVelocity();
    const float flight = range / v;
    const float drop = 0.5f * Gravity * flight * flight;
    const float wantedElevation = std::atan2(d.y + drop, range) * af::RadToDeg;
    const float elevationError = wantedElevation - g->Elevation();
    const float raisePerFrame = std::max(g->elevationSpeed, 0.1f) * dt;
    c.SetAxis(af::ControlAxis::Elevation, af::Clamp(0.5f * elevationError / raisePerFrame, -1, 1));
}

bool Autopilot::LineOfFire(const af::Vec3& from) const {
    af::PhysicsWorld* world = af::PhysicsWorld::Of(GetEngine());
    if (!world || !target) return false;
    const af::Vec3 to = AimPoint();
    std::optional<af::RayHit> hit = CastPast(*world, GetObject(), from, to - from, af::Distance(from, to) + 5);
    return hit && TankOf(*hit) == target.Get();
}

void Autopilot::MaybeFire(bool lineOfFire) {
    af::GunController* g = gun.Get();
    const af::Object* outlet = g ? g->BarrelOutlet() : nullptr;
    // A press acts at the next frame; one press per loaded gun.
    if (firePressed) {
        firePressed = false;
        return;
    }
    if (!g || !outlet || !lineOfFire || g->IsReloading()) return;
    // Where the shell would be when it has covered the range to the aim point.
    const af::Vec3 aim = AimPoint();
    const af::Vec3 start = outlet->Position();
    const af::Vec3 dir = outlet->Forward();
    const af::Vec3 toAim = aim - start;
    const float flat = std::hypot(dir.x, dir.z);
    const float range = std::hypot(toAim.x, toAim.z);
    if (flat < 1e-3f) return;
    const float v = MuzzleVelocity();
    const float t = range / (v * flat);
    const af::Vec3 impact = start + dir * (v * t) - af::Vec3::Up() * (0.5f * Gravity * t * t);
    if (af::Distance(impact, aim) > settings.aimTolerance) return;
    CountMisses();
    controls->PressFire();
    firePressed = true;
}

void Autopilot::CountMisses() {
    // Shells fly for well under a reload, so by the next shot the last one has landed.
    const TankController* t = target.Get();
    if (t != shotAt || t->CurrentArmor() < armourAtShot) {
        misses = 0;
    } else if (++misses >= settings.missesBeforeClosing) {
        misses = 0;
        if (af::Distance(GetObject().Position(), t->GetObject().Position()) > settings.tooClose) {
            closeInLeft = settings.closeInSeconds;
        } else {
            // Already close: what stops the shells is near; backing out on a turn changes the angle.
            unstickLeft = 2 * settings.unstickSeconds;
            unstickSteer = (++unstickTries % 2 == 1) ? 1.0f : -1.0f;
        }
    }
    shotAt = t;
    armourAtShot = t->CurrentArmor();
}

void Autopilot::ManageShellsAndRepairs() {
    GameManager* gm = GameManager::instance;
    TankController* own = self.Get();
    af::GunController* g = gun.Get();
    if (!gm || !gm->playerData || !own) return;
    const PlayerData& record = *gm->playerData;
    // The ammunition buttons toggle between the standard shell (0) and the special one (1).
    if (g) {
        const bool special = g->SelectedAmmo() == 1;
        const bool wantSpecial = settings.useSpecialShells && record.ammoAmount > 0;
        if (special != wantSpecial) gm->ChangeAmmo();
    }
    if (repairTimer <= 0 && record.repairKit.amount > 0 && own->_baseArmor > 0 &&
        own->CurrentArmor() < own->_baseArmor * settings.repairBelow) {
        gm->Heal();
        repairTimer = 2;  // as fast as a player's second tap
    }
}
