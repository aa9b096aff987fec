#pragma once
// Holds the tank, keeps hull and turret on the target and orders fire on every tick while the
// barrel's line meets it; back to chase when the line is blocked, to patrol when the target is
// destroyed, of the own side or out of sight. The gun's reload sets the real rate of fire.
#include "game/ai/IEnemyState.h"
#include "game/combat/TankController.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

class StatePatternEnemy;

class AttackState : public IEnemyState {
public:
    explicit AttackState(StatePatternEnemy& brain) : stateController(&brain) {}

    StatePatternEnemy* stateController;
    af::Vec3 offset{0, 1, 0};
    af::Handle<TankController> attackTarget;
    af::Vec3 point;
    float _updateTime = 0;
    float _updateTimer = 0;

    void SetTarget(TankController* target) { attackTarget.Reset(target); }

    void UpdateState() override;
    void ToPatrolState() override;
    void ToChaseState(TankController* other) override;
    void ToAttackState(TankController*) override {}
    const char* Name() const override { return "attackState"; }
};
