#include "game/ai/AttackState.h"

#include <algorithm>
#include <cmath>

#include "game/ai/StatePatternEnemy.h"
#include "game/ai/Steering.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"

void AttackState::ToPatrolState() {
    stateController->command.brake = 0;
    stateController->ToPatrolState();
}

void AttackState::ToChaseState(TankController* other) {
    stateController->command.brake = 0;
    stateController->ToChaseState(other);
}

void AttackState::UpdateState() {
    StatePatternEnemy& brain = *stateController;
    _updateTimer += brain.GetEngine().time.deltaTime;

    const TankController* own = brain.thisTank;
    if (attackTarget && (attackTarget->IsDestroy() || (own && attackTarget->team == own->team)))
        attackTarget.Reset();
    if (!attackTarget) ToPatrolState();  // the tick goes on; the sight test below fails

    if (TankController* target = attackTarget.Get()) {
        // Straight at the target, no path; unlike the patrol, a target dead ahead steers right.
        point = target->GetObject().Position();
        const af::Vec3 local = brain.Tank().InverseTransformPoint(point);
        const float angle = std::min(Steering::SteerAngle(brain.Tank(), point), Steering::FullLockAngle);
        const float side = local.x >= 0 ? 1.0f : -1.0f;
        brain.command.steering = angle / Steering::FullLockAngle * side;
    }

    if (_updateTimer < _updateTime) return;
    _updateTimer = 0;

    TankController* target = attackTarget.Get();
    if (!Steering::TargetIsVisible(brain, target, offset)) {
        ToPatrolState();
        return;
    }
    Steering::GunRotate(brain, target);
    if (!Steering::CanHit(brain, target)) {
        ToChaseState(target);
        return;
    }
    // Stop dead and fire, in the tank's next step.
    brain.command.halt = true;
    brain.command.fire = true;
}
