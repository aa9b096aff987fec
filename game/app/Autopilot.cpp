#include "Autopilot.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "game/app/Bearing.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/engine/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/GunLaying.h"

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
    af::QueryFilter filter;
    filter.ignore = &self;
    return world.Raycast(origin, direction, maxDistance, filter);
}

TankController* TankOf(const af::RayHit& hit) {
    return hit.collider ? hit.collider->GetObject().GetComponentInParent<TankController>() : nullptr;
}

} // namespace

void Autopilot::OnFirstFrame() {
    af::Object& tank = GetObject();
    self.Reset(tank.GetComponent<TankController>());
    drive.Reset(tank.GetComponent<af::DriveController>());
    gun.Reset(drive ? drive->Gun() : tank.GetComponent<af::GunController>());
    // It takes the wheel from the player's controls.
    if (drive) drive->SetDriver(this);
    if (const af::Navigation* navigation = GetEngine().Service<af::Navigation>()) navigator.SetMesh(navigation->Mesh());
    // A target beside a wreck or a house stands off the mesh; so may the tank itself, shoved.
    navigator.offMeshReach = settings.offMeshReach;
    watchFrom = tank.Position();
    replanTimer = 0;
}

void Autopilot::OnDisable() { ReleaseControls(); }

void Autopilot::ReleaseControls() {
    hull = {};
    fireNext = false;
}

af::TankCommand Autopilot::NextCommand(af::DriveController&) {
    af::TankCommand command = hull;
    command.fire = std::exchange(fireNext, false);
    if (target && IsActiveAndEnabled()) Aim(command, GetEngine().time.fixedDeltaTime);
    return command;
}

void Autopilot::OnFrame() {
    TankController* own = self.Get();
    if (!own || own->IsDestroy() || !drive || !drive->AcceptsPlayerInput()) {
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
        hull.brake = 1;
        return;
    }
    const af::Object* outlet = gun && gun->BarrelOutlet() ? gun->BarrelOutlet() : nullptr;
    const af::Vec3 eye = gun && gun->MainGun() ? gun->MainGun()->Position() : GetObject().Position();
    const bool lineOfFire = LineOfFire(outlet ? outlet->Position() : eye);
    const float distance = af::Distance(GetObject().Position(), target->GetObject().Position());
    Drive(dt, lineOfFire, distance);
    MaybeFire(lineOfFire);
}

void Autopilot::ChooseTarget() {
    const GameManager* gm = GameManager::instance(GetEngine());
    const TankController* own = self.Get();
    if (!gm || !own) return;
    const std::vector<af::Handle<TankController>>& tanks = tankList ? *tankList : gm->allTanks;
    const af::Vec3 here = GetObject().Position();
    TankController* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    const double now = GetEngine().time.time;
    std::erase_if(avoided, [now](const auto& a) { return !a.first || now >= a.second; });
    // An avoided target is taken only when no other is left.
    bool others = false;
    for (TankController* t : af::Targets(tanks))
        if (t && t != own && t->team != own->team && !t->IsDestroy() && !Avoided(t)) others = true;
    for (TankController* t : af::Targets(tanks)) {
        if (!t || t == own || t->team == own->team || t->IsDestroy()) continue;
        if (others && Avoided(t)) continue;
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
    const af::Object& tank = GetObject();

    if (unstickLeft > 0) {
        unstickLeft -= dt;
        activity = "unstick";
        hull.brake = 0;
        hull.throttle = unstickThrottle;
        hull.steering = unstickSteer;
        if (unstickLeft <= 0) replanTimer = 0;
        return;
    }

    // A clear straight line is not a clear arc: a shell that keeps missing meets a crest or a
    // prop on its way, so it closes in until nearer shots land.
    const bool closingIn = closeInLeft > 0 && distance > settings.tooClose;
    if (lineOfFire && distance <= settings.fightDistance && !closingIn) {
        activity = "fight";
        hull.steering = 0;
        // Too close, or where the gun cannot be raised or lowered far enough (a target in a
        // dip right in front): back off, watching that the backing gets somewhere.
        if (distance < settings.tooClose || !GunReaches()) {
            hull.brake = 0;
            hull.throttle = -0.6f;
            if (CheckStuck(dt, true)) {
                // Blocked behind: out forward on a turn instead.
                unstickLeft = settings.unstickSeconds;
                unstickThrottle = 1;
                unstickSteer = (++unstickTries % 2 == 1) ? 1.0f : -1.0f;
            }
        } else {
            CheckStuck(dt, false);
            hull.throttle = 0;
            hull.brake = 1;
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
    const float bearing = app::BearingTo(tank, point);
    const float steer = af::Clamp(bearing / FullSteerAngle, -1, 1);
    const float gas = std::fabs(bearing) > TurnOnSpotAngle ? 0.0f : 1.0f - std::fabs(bearing) / 90.0f;
    hull.brake = 0;
    hull.steering = steer;
    hull.throttle = gas;

    if (CheckStuck(dt, true)) {
        unstickLeft = settings.unstickSeconds;
        // Back out swinging the nose towards where it wanted to go; when that was tried last
        // time and it is stuck again, the other way.
        const float towards = bearing >= 0 ? 1.0f : -1.0f;
        unstickSteer = (++unstickTries % 2 == 1) ? towards : -towards;
        unstickThrottle = -1;
        NoteStuckOnTheWay(distance);
    }
}

void Autopilot::NoteStuckOnTheWay(float distance) {
    // The mesh can show a way that the hull does not fit through: stuck again and again
    // without getting nearer, the tank leaves this target to the others for a while.
    if (target.Get() != stuckTarget.Get() || distance < stuckDistanceAtFirst - settings.giveUpProgress) {
        stuckTarget.Reset(target.Get());
        stuckDistanceAtFirst = distance;
        stuckEvents = 0;
    }
    if (++stuckEvents < settings.stuckEventsBeforeGivingUp) return;
    avoided.push_back({af::Handle<TankController>(target.Get()), GetEngine().time.time + settings.avoidSeconds});
    stuckTarget.Reset();
    stuckEvents = 0;
    target.Reset();
    replanTimer = 0;
}

bool Autopilot::Avoided(const TankController* tank) const {
    const double now = GetEngine().time.time;
    for (const auto& [handle, until] : avoided)
        if (handle.Get() == tank && now < until) return true;
    return false;
}

bool Autopilot::GunReaches() const {
    const af::GunController* g = gun.Get();
    if (!g || !target) return false;
    const af::GunLay lay = af::LayGun(*g, AimPoint(), MuzzleVelocity(), Gravity);
    constexpr float Margin = 0.5f;  // deg: a lay at the very limit never quite settles
    return lay.valid && lay.elevation >= g->minElevation + Margin && lay.elevation <= g->maxElevation - Margin;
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

void Autopilot::Aim(af::TankCommand& command, float dt) const {
    const af::GunController* g = gun.Get();
    if (!g) return;
    // Laid for the shell's drop, from where turret and gun point in this step.
    const af::GunLay lay = af::LayGun(*g, AimPoint(), MuzzleVelocity(), Gravity);
    if (!lay.valid) return;
    command.turret = af::LayingInput(lay.bearingError, g->rotationSpeed, dt);
    command.elevation = af::LayingInput(lay.elevationError, g->elevationSpeed, dt);
}

bool Autopilot::LineOfFire(const af::Vec3& from) const {
    af::PhysicsWorld* world = GetEngine().Service<af::PhysicsWorld>();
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
    // Driving may just have given up on the target (stuck on the way to it too often).
    if (!g || !outlet || !lineOfFire || !target || g->IsReloading()) return;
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
    fireNext = true;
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
            unstickThrottle = -1;
            unstickSteer = (++unstickTries % 2 == 1) ? 1.0f : -1.0f;
        }
    }
    shotAt = t;
    armourAtShot = t->CurrentArmor();
}

void Autopilot::ManageShellsAndRepairs() {
    GameManager* gm = GameManager::instance(GetEngine());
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
