/*
 * Drives the tank after its target and aims the gun on the way. UpdateState turns hull and gun
 * first, then checks the target and either hands over to patrol or attack or computes a fresh path
 * and drives on. SetChaseTarget has to run before the first tick, as the brain's ToChaseState does
 * it.
 */
#include "game/ai/ChaseState.h"

#include "game/ai/StatePatternEnemy.h"
#include "game/ai/Steering.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

void ChaseState::SetChaseTarget(TankController* target) {
    stateController->target.Reset(target);
    chaseTarget.Reset(target);
}

void ChaseState::ToPatrolState() { stateController->ToPatrolState(); }

void ChaseState::ToAttackState(TankController* other) {
    // Held by the brake while it fires.
    stateController->command.brake = 0.8f;
    stateController->ToAttackState(other);
}

float ChaseState::GetSteerAngle() const { return Steering::SteerAngle(stateController->Tank(), point); }

void ChaseState::UpdateState() {
    StatePatternEnemy& brain = *stateController;
    _updateTimer += brain.GetEngine().time.deltaTime;
    Steering::PathPoint(brain, point);
    Steering::BodyRotate(brain, point);
    Steering::GunRotate(brain, chaseTarget.Get());
    if (_updateTimer < _updateTime) return;
    _updateTimer = 0;

    // The handle can still reach a destroyed tank, so it is emptied here; the null test below then
    // covers both cases.
    if (chaseTarget && chaseTarget->IsDestroy()) chaseTarget.Reset();
    TankController* target = chaseTarget.Get();
    if (!target || !Steering::TargetIsVisible(brain, target, offset)) {
        ToPatrolState();
        return;
    }
    if (Steering::CanHit(brain, target)) {
        ToAttackState(target);
        return;
    }
    brain.ComputePath(target->GetObject().Position());
    Steering::MoveOrTurn(brain, point);
}
