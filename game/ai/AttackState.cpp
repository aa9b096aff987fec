#include "game/ai/AttackState.h"

#include <algorithm>
#include <cmath>

#include "game/ai/StatePatternEnemy.h"
#include "game/ai/Steering.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

void AttackState::ToPatrolState() {
    if (stateController->driveController) stateController->driveController->brake = 0;
    stateController->ToPatrolState();
}

void AttackState::ToChaseState(TankController* other) {
    if (stateController->driveController) stateController->driveController->brake = 0;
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
        if (brain.driveController) brain.driveController->steering = angle / Steering::FullLockAngle * side;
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
    if (af::Body* body = brain.TankBody()) body->SetVelocity(af::Vec3::Zero());
    if (af::GunController* gun = brain.Gun()) gun->Fire();
}
