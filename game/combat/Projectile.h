#pragma once
// The component on every shell. Takes its blast from its ammunition row (found by the shell's
// object name), explodes once, on its first contact or when its life time runs out, pushes the
// bodies around it, and damages the enemy tank it struck directly (no splash damage). The gun
// sets the firing tank as owner when it creates the shell.
//
// Breakable props are triggers, which the shell's body passes through, so the shell looks for
// them itself: before each physics step along the path the step will take (a fence is thinner
// than a step), and at a trigger entry. It breaks each one as a tank does and flies on or
// explodes as the prop's type says (DestroyableObject::StopsShells).
#include <string>

#include "platform/engine/Math.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "game/combat/TankController.h"
#include "platform/engine/Handle.h"

namespace af {
class Body;
class Collider;
}

class DestroyableObject;
class Projectile;

// Hears of every shell as it is made: a tally that would otherwise walk the whole scene each
// frame to find new shells (the headless battle's shot counter). At most one per run, set in
// Projectile::watcher.
class ShellWatcher : public af::Component {
public:
    virtual void ShellMade(Projectile& shell) = 0;
};

class Projectile : public af::Component {
public:
    af::Body* rigid = nullptr;
    std::string explosionPrefab;  // effect template spawned where the shell ends
    float explosionForce = 300000;
    float explosionRadius = 5;    // fall-off of the push
    int lifeTimeOfTheBullet = 5;  // seconds
    af::Handle<TankController> _owner;
    float lifeTime = 0;

    // The blast reaches this far whatever the row's radius; the radius only shapes the push.
    static constexpr float BlastReach = 5;
    static constexpr float UpwardsModifier = 0.3f;

    // The run's shell watcher, if any.
    static inline const af::PerRun<ShellWatcher> watcher{};

    void SetOwner(TankController* owner) { _owner.Reset(owner); }
    TankController* Owner() const { return _owner.Get(); }
    // Spawns the effect, pushes what is near and removes the shell; only the first call acts.
    void Explosion();
    void CheckOnEnemy(const af::Collision& col);
    void DealDamage(TankController& tank, float dmg, TankController* owner);
    bool HasExploded() const { return exploded; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnCollisionEntered(const af::Collision& collision) override;
    void OnTriggerEntered(af::Collider& other) override;

private:
    void SetUp();
    void TakeRow();
    // The breakable props the coming step's path crosses, nearest first, up to a solid collider.
    void MeetPropsOnTheWay();
    // Breaks the prop; true when it stops the shell, which then explodes at `at`.
    bool MeetProp(DestroyableObject& prop, af::Object& touched, const af::Vec3& at);

    bool rowPending = false;
    bool bodyReady = false;
    bool exploded = false;
};
