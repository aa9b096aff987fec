#include "game/ai/PatrolState.h"

#include <cmath>

#include "game/ai/StatePatternEnemy.h"
#include "game/ai/Steering.h"
#include "game/combat/CombatContext.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsTypes.h"

PatrolState::PatrolState(StatePatternEnemy& brain)
    : stateController(&brain),
      stoppingDistance(static_cast<float>(brain.GetEngine().random.Range(5, 15))) {}

void PatrolState::ToChaseState(TankController* other) { stateController->ToChaseState(other); }

bool PatrolState::IsEnemy(const TankController& other) const {
    const TankController* own = stateController->thisTank;
    return own && other.team != own->team;
}

float PatrolState::GetSteerAngle() const { return Steering::SteerAngle(stateController->Tank(), point); }

void PatrolState::UpdateState() {
    StatePatternEnemy& brain = *stateController;
    _updateTimer += brain.GetEngine().time.deltaTime;
    Steering::PathPoint(brain, point);
    Move();
    Steering::BodyRotate(brain, point);
    if (_updateTimer >= _updateTime) {
        SearchTarget();
        _updateTimer = 0;
    }

    // A route without waypoints leaves the tank idle (it still looks for enemies above).
    const int count = static_cast<int>(brain.wayPoints.size());
    if (count == 0) return;
    nextWayPoint %= count;
    const af::Object* waypoint = brain.wayPoints[nextWayPoint].Get();
    if (!waypoint) return;
    const af::Vec3 here = brain.Tank().Position(), there = waypoint->Position();
    remainingDistance = std::hypot(there.x - here.x, there.z - here.z);
    if (remainingDistance <= stoppingDistance) nextWayPoint = (nextWayPoint + 1) % count;
}

void PatrolState::Move() {
    StatePatternEnemy& brain = *stateController;
    if (brain.wayPoints.empty()) return;
    const af::Object* waypoint = brain.wayPoints[nextWayPoint % brain.wayPoints.size()].Get();
    if (!waypoint) return;
    brain.ComputePath(waypoint->Position());
    Steering::MoveOrTurn(brain, point);
}

void PatrolState::SearchTarget() {
    StatePatternEnemy& brain = *stateController;
    const GameManager* gm = GameManager::instance(brain.GetEngine());
    if (!gm) return;
    const af::Vec3 origin = brain.Tank().Position();
    const af::Vec3 eye = origin + af::Vec3::Up();
    // Only a living enemy struck first starts a chase, so each ray goes no farther than the
    // living enemies it crosses, and one that crosses none (most rays toward allies, wrecks and
    // far tanks) is not cast: the outcome is the same as a full cast's.
    auto livingEnemy = [this](const TankController& t) { return IsEnemy(t) && !t.IsDestroy(); };
    // Every tank is tried, so of several enemies in sight the last in the list is chased.
    for (TankController* tank : af::Targets(gm->allTanks)) {
        if (!tank) continue;
        af::RayHit hit;
        if (!brain.CastForTank(eye, tank->GetObject().Position() - origin, brain.attackDistance, hit, livingEnemy))
            continue;
        TankController* seen = StatePatternEnemy::TankOf(hit);
        if (seen && IsEnemy(*seen) && !seen->IsDestroy()) ToChaseState(seen);
    }
}
