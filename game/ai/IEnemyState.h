#pragma once
// One state of the AI brain (patrol, chase, attack). The brain ticks the current state; a state
// implements only the transitions that leave it, the others do nothing.
class TankController;

class IEnemyState {
public:
    virtual ~IEnemyState() = default;

    virtual void UpdateState() = 0;
    virtual void ToPatrolState() = 0;
    virtual void ToChaseState(TankController* other) = 0;
    virtual void ToAttackState(TankController* other) = 0;
    void ToChaseState() {}

    // "patrolState", "chaseState" or "attackState", for inspection.
    virtual const char* Name() const = 0;
};
