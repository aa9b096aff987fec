#pragma once
// The initial state of every computer tank: drives along the navigation path towards the current
// waypoint of its area's route, cycling through the route, and hands over to the chase when a
// ray within attackDistance meets an enemy tank. Does not aim and does not fire.
#include "game/ai/IEnemyState.h"
#include "platform/engine/Math.h"

class StatePatternEnemy;

class PatrolState : public IEnemyState {
public:
    explicit PatrolState(StatePatternEnemy& brain);

    StatePatternEnemy* stateController;
    int nextWayPoint = 0;
    float stoppingDistance;  // 5..14, drawn once per tank
    float remainingDistance = 0;
    af::Vec3 point;
    float _updateTime = 0;
    float _updateTimer = 0;

    void UpdateState() override;
    void ToPatrolState() override {}
    void ToChaseState(TankController* other) override;
    void ToAttackState(TankController*) override {}
    const char* Name() const override { return "patrolState"; }

    bool IsEnemy(const TankController& other) const;
    void SearchTarget();
    float GetSteerAngle() const;

private:
    void Move();
};
