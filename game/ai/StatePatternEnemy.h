#pragma once
// The brain of every computer-driven tank, enemy or ally: ticks its current state (patrol, chase
// or attack) about every 0.15 s, at most once per frame, and plans paths on the map's navigation
// mesh with a navigator on the child "Navigator". It is the tank's driver: the states write its
// held TankCommand (throttle, brake, steering, the turret and the gun, a dead stop, a shot),
// which the drive takes every physics step. Added by the spawners before the kit's
// initialisation, which finds it and turns the tank to computer driving. In multiplayer only the
// master client thinks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/IEnemyState.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/vehicle/TankCommand.h"

namespace af {
class Body;
class DriveController;
class GunController;
class Object;
struct RayHit;
}

class ChaseState;
class PatrolState;
class AttackState;
class TankController;

class StatePatternEnemy : public af::Component, public af::HeldCommand {
public:
    StatePatternEnemy();
    ~StatePatternEnemy() override;

    float attackDistance = 40;  // set to 100 at creation
    // m: a start or goal this far off the navigation mesh is taken to its nearest point.
    static constexpr float OffMeshReach = 8;
    std::vector<af::Handle<af::Object>> wayPoints;
    IEnemyState* currentState = nullptr;
    TankController* thisTank = nullptr;
    std::unique_ptr<ChaseState> chaseState;
    std::unique_ptr<PatrolState> patrolState;
    std::unique_ptr<AttackState> attackState;
    af::NavPath nmp;
    af::DriveController* driveController = nullptr;
    std::string curState;
    af::Handle<TankController> target;
    bool debug = false;
    float _timer = 0.15f;
    float _updateTime = 0.15f;
    af::NavAgent navigator;
    af::Object* navigatorObject = nullptr;

    void ToPatrolState();
    void ToChaseState(TankController* chaseTarget);
    void ToAttackState(TankController* attackTarget);

    // What the states work with.
    af::Object& Tank() const { return GetObject(); }
    af::GunController* Gun() const;
    af::Body* TankBody() const;
    // A path from the navigator (the tank) to `destination` into nmp; empty when none exists.
    bool ComputePath(const af::Vec3& destination);
    // The first collider along a ray, the tank's own colliders left out (a ray from inside the
    // hull would otherwise see the tank itself). Unlimited when maxDistance is infinite.
    bool Cast(const af::Vec3& origin, const af::Vec3& direction, float maxDistance, af::RayHit& hit) const;
    // The tank a ray hit belongs to, if any.
    static TankController* TankOf(const af::RayHit& hit);

    // Cast for a rule that only acts when the first collider met belongs to a tank `counts`
    // accepts: the ray goes no farther than the far side of the farthest such tank it crosses,
    // and is not cast at all when it crosses none (false). For such a tank the answer is a full
    // Cast's; past them the rule has nothing to act on.
    bool CastForTank(const af::Vec3& origin, const af::Vec3& direction, float maxDistance, af::RayHit& hit,
                     const std::function<bool(const TankController&)>& counts) const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    bool MayThink() const;
    void TakeRoute();

    // The bodies that carry tanks (a tank's solid colliders are all its body's), found once a
    // frame: their boxes are read at each cast.
    struct BodyOfTank {
        af::Handle<af::Body> body;
        const TankController* tank;
    };
    const std::vector<BodyOfTank>& TankBodies() const;
    mutable std::vector<BodyOfTank> tankBodies;
    mutable std::uint64_t tankBodiesFrame = ~std::uint64_t{0};
    mutable size_t tankBodiesOf = 0;  // bodies in the world when the list was made
};
