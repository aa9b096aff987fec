#pragma once
// Follows the tank the patrol found along the navigation mesh while turning the turret to it,
// until the barrel's line meets it (then attack); back to patrol when the target is destroyed or
// out of sight. Sight rays are unlimited: distance alone never ends a chase.
#include "game/ai/IEnemyState.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

class StatePatternEnemy;

class ChaseState : public IEnemyState {
public:
    explicit ChaseState(StatePatternEnemy& brain) : stateController(&brain) {}

    StatePatternEnemy* stateController;
    af::Vec3 point;
    af::Vec3 offset{0, 1, 0};
    af::Handle<TankController> chaseTarget;
    float _updateTime = 0;
    float _updateTimer = 0;

    void SetChaseTarget(TankController* target);

    void UpdateState() override;
    void ToPatrolState() override;
    void ToChaseState(TankController*) override {}
    void ToAttackState(TankController* other) override;
    const char* Name() const override { return "chaseState"; }

    float GetSteerAngle() const;
};
