/*
 * Runs the brain of a computer-driven tank as a state machine that owns its patrol, chase and
 * attack states. OnFrame counts down a timer and ticks the current state, which writes its orders
 * to command and changes state through the transition methods here; target records whom the brain
 * is after. No state runs before OnFirstFrame, which sets the mesh, the route and the initial
 * state. Path and ray helpers serve the states: ComputePath fills the shared nmp, and CastForTank
 * shortens sight rays to the tanks that matter.
 */
#include "game/ai/StatePatternEnemy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "game/ai/AttackState.h"
#include "game/ai/ChaseState.h"
#include "game/ai/PatrolState.h"
#include "game/battle/Area.h"
#include "game/battle/MissionManager.h"
#include "game/combat/CombatContext.h"
#include "game/combat/NetworkView.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/DriveController.h"

StatePatternEnemy::StatePatternEnemy() { computer = true; }
StatePatternEnemy::~StatePatternEnemy() = default;

void StatePatternEnemy::OnCreate() {
    // The states need a working engine: PatrolState's constructor draws its stopping distance from
    // the engine's random source.
    chaseState = std::make_unique<ChaseState>(*this);
    patrolState = std::make_unique<PatrolState>(*this);
    attackState = std::make_unique<AttackState>(*this);
    attackDistance = 100;
    thisTank = GetObject().GetComponent<TankController>();
    driveController = GetObject().GetComponent<af::DriveController>();
    navigatorObject = GetEngine().CreateObject("Navigator", &GetObject());
    navigatorObject->localPosition = af::Vec3::Zero();
    _timer = _updateTime;
}

void StatePatternEnemy::OnFirstFrame() {
    if (!thisTank) thisTank = GetObject().GetComponent<TankController>();
    if (!driveController) driveController = GetObject().GetComponent<af::DriveController>();
    if (const af::Navigation* navigation = GetEngine().Service<af::Navigation>()) navigator.SetMesh(navigation->Mesh());
    // A tank shoved into the margin beside a house or a wreck is off the mesh: without a path
    // it steered on at its last point and pushed into the obstacle for the rest of the battle.
    navigator.offMeshReach = OffMeshReach;
    if (!navigator.Mesh()) af::Log::Warning("AI on '" + GetObject().Name() + "': the scene has no navigation mesh");
    TakeRoute();
    nmp = af::NavPath{};
    currentState = patrolState.get();
}

// Waypoints come from the current area in multiplayer and otherwise from the area for the current
// mission's type. Without an area the route stays empty, and patrol then does not drive but keeps
// searching for enemies.
void StatePatternEnemy::TakeRoute() {
    const GameManager* gm = GameManager::instance(GetEngine());
    const MissionManager* missions = gm ? gm->missionManager : nullptr;
    const PlayerData* record = gm ? gm->playerData : nullptr;
    const Area* area = nullptr;
    if (missions && record) {
        if (record->currentGameMode == GameMode::Multiplayer)
            area = missions->currentArea;
        else if (!record->missions.empty())
            // The same area the spawner placed the tanks in, also when the map lacks the type.
            area = missions->AreaFor(record->missions[static_cast<size_t>(gm->CurrentMissionIndex())].areaType);
    }
    wayPoints.clear();
    if (!area) {
        af::Log::Warning("AI on '" + GetObject().Name() + "': no play area of the current mission, no route");
        return;
    }
    for (af::Object* point : area->waypoints) wayPoints.emplace_back(point);
}

// In a multiplayer battle only the master client's brains decide, and without a session none do.
// Outside such a battle there is no restriction.
bool StatePatternEnemy::MayThink() const {
    if (!InMultiplayerBattle(GetEngine())) return true;
    const NetworkSession* session = GetEngine().Service<NetworkSession>();
    return session && session->IsMasterClient();
}

void StatePatternEnemy::OnFrame() {
    // Counts down even where MayThink says no, so a client that becomes master ticks at once if
    // its interval has run out.
    _timer -= GetEngine().time.deltaTime;
    if (MayThink()) {
        // One tick per frame at most, however long the frame: the overshoot is dropped.
        if (_timer <= 0) {
            _timer = _updateTime;
            // The state may replace currentState during this call, so the line logged below names
            // the state that runs next.
            if (currentState) currentState->UpdateState();
            if (debug && currentState) af::Log::Info(GetObject().Name() + ": " + currentState->Name());
        }
        // Paths must start at the tank.
        if (navigatorObject) navigatorObject->localPosition = af::Vec3::Zero();
    }
    curState = currentState ? currentState->Name() : "";
}

void StatePatternEnemy::ToPatrolState() {
    target.Reset();
    currentState = patrolState.get();
}

// Switching only changes the pointer: the calling state's UpdateState still runs to its end, and
// the chase begins with the next tick.
void StatePatternEnemy::ToChaseState(TankController* chaseTarget) {
    target.Reset(chaseTarget);
    chaseState->SetChaseTarget(chaseTarget);
    currentState = chaseState.get();
}

void StatePatternEnemy::ToAttackState(TankController* attackTarget) {
    target.Reset(attackTarget);
    attackState->SetTarget(attackTarget);
    currentState = attackState.get();
}

af::GunController* StatePatternEnemy::Gun() const {
    if (driveController && driveController->Gun()) return driveController->Gun();
    return GetObject().GetComponent<af::GunController>();
}

af::Body* StatePatternEnemy::TankBody() const { return GetObject().GetComponent<af::Body>(); }

bool StatePatternEnemy::ComputePath(const af::Vec3& destination) {
    const af::Vec3 from = navigatorObject ? navigatorObject->Position() : GetObject().Position();
    navigator.SetPosition(af::NavVec3{from.x, from.y, from.z});
    return navigator.CalculatePath(af::NavVec3{destination.x, destination.y, destination.z}, nmp);
}

bool StatePatternEnemy::Cast(const af::Vec3& origin, const af::Vec3& direction, float maxDistance,
                             af::RayHit& hit) const {
    af::PhysicsWorld* world = GetEngine().Service<af::PhysicsWorld>();
    if (!world || direction.SquaredLength() <= 0) return false;
    // The tank's own hull, turret and gun are passed by in the one cast.
    af::QueryFilter filter;
    filter.ignore = &GetObject();
    std::optional<af::RayHit> found = world->Raycast(origin, direction, maxDistance, filter);
    if (!found) return false;
    hit = *found;
    return true;
}

// Rebuilt when the frame or the number of bodies changes, so several sight rays in one tick share
// one walk over the world's bodies. Bodies are held by handle: one destroyed later in the frame
// reads as null, and its plain tank pointer must then not be used.
const std::vector<StatePatternEnemy::BodyOfTank>& StatePatternEnemy::TankBodies() const {
    const af::PhysicsWorld* world = GetEngine().Service<af::PhysicsWorld>();
    const size_t bodies = world ? world->Bodies().size() : 0;
    const std::uint64_t frame = GetEngine().time.frameCount;
    if (frame == tankBodiesFrame && bodies == tankBodiesOf) return tankBodies;
    tankBodiesFrame = frame;
    tankBodiesOf = bodies;
    tankBodies.clear();
    if (world)
        for (af::Body* body : world->Bodies())
            if (const TankController* tank = body->GetObject().GetComponentInParent<TankController>())
                tankBodies.push_back({af::Handle<af::Body>(body), tank});
    return tankBodies;
}

// Casts no farther than the tanks accepted by counts. With maxDistance 100 and two such tanks
// crossed, left at 32 and 58, the ray is cast to 58.05; a wall at 40 is still struck first. With
// none crossed there is no cast. True therefore means that something was hit, not that it was a
// tank, and the caller must check with TankOf.
bool StatePatternEnemy::CastForTank(const af::Vec3& origin, const af::Vec3& direction, float maxDistance,
                                    af::RayHit& hit, const std::function<bool(const TankController&)>& counts) const {
    const float length = direction.Length();
    if (!(length > 0)) return false;  // as Cast: no direction, no ray
    const af::Vec3 dir = direction / length;
    // Nothing in a battle is farther than this; an unlimited ray is cut there too.
    constexpr float LongestRay = 100000.0f;
    // A few centimetres for the rounding of the ray's own arithmetic.
    constexpr float Slack = 0.05f;
    const float reach = std::min(maxDistance, LongestRay);
    float farthest = -1;
    for (const BodyOfTank& t : TankBodies()) {
        const af::Body* body = t.body.Get();
        if (!body || !counts(*t.tank)) continue;
        // None: out of the simulation, nothing of it can be struck.
        const std::optional<af::Bounds> bounds = body->WorldBounds();
        float enter = 0, leave = 0;
        // The leaving distance counts, since the box is only an outer bound and the tank inside it
        // may be struck anywhere up to its far side.
        if (bounds && bounds->MetBySegment(origin, dir, reach, Slack, enter, leave)) farthest = std::max(farthest, leave);
    }
    if (farthest < 0) return false;
    return Cast(origin, direction, std::min(reach, farthest + Slack), hit);
}

// A collider may sit on a child of the tank, so the search goes up through the parents; null means
// the ray struck something that belongs to no tank.
TankController* StatePatternEnemy::TankOf(const af::RayHit& hit) {
    return hit.collider ? hit.collider->GetObject().GetComponentInParent<TankController>() : nullptr;
}
