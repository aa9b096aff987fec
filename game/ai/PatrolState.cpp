#include "game/ai/PatrolState.h"

#include <cmath>
#include <optional>

#include "game/ai/StatePatternEnemy.h"
#include "game/ai/Steering.h"
#include "game/combat/CombatContext.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"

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
    // Only a living enemy struck first starts a chase. A tank is a body (its solid colliders are
    // all its body's), so a ray that passes by the bounds of every body carrying a living enemy
    // cannot strike one: its outcome is known without casting it. That is most rays toward
    // allies, wrecks and far tanks.
    enemyBounds.clear();
    if (const af::PhysicsWorld* world = brain.GetEngine().Service<af::PhysicsWorld>())
        for (const af::Body* body : world->Bodies()) {
            const TankController* tank = body->GetObject().GetComponentInParent<TankController>();
            if (!tank || !IsEnemy(*tank) || tank->IsDestroy()) continue;
            // None: out of the simulation, nothing of it can be struck.
            if (std::optional<af::Bounds> bounds = body->WorldBounds()) enemyBounds.push_back(*bounds);
        }
    // Every tank is tried, so of several enemies in sight the last in the list is chased.
    for (TankController* tank : af::Targets(gm->allTanks)) {
        if (!tank) continue;
        const af::Vec3 toward = tank->GetObject().Position() - origin;
        if (!MayStrikeEnemy(eye, toward, brain.attackDistance)) continue;
        af::RayHit hit;
        if (!brain.Cast(eye, toward, brain.attackDistance, hit)) continue;
        TankController* seen = StatePatternEnemy::TankOf(hit);
        if (seen && IsEnemy(*seen) && !seen->IsDestroy()) ToChaseState(seen);
    }
}

bool PatrolState::MayStrikeEnemy(const af::Vec3& from, const af::Vec3& toward, float reach) const {
    const float length = toward.Length();
    if (!(length > 0)) return false;  // the brain's own tank: no ray at all
    const af::Vec3 direction = toward / length;
    // A few centimetres of slack for the ray's own rounding.
    constexpr float Slack = 0.05f;
    for (const af::Bounds& b : enemyBounds)
        if (b.MetBySegment(from, direction, reach, Slack)) return true;
    return false;
}
