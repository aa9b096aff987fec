#pragma once
// The combat rig plus what the AI needs: a brain on a rig tank, a flat navigation mesh held for
// the scene, and a state that only counts its ticks.
#include "tests/combat/CombatRig.h"

#include "game/ai/AttackState.h"
#include "game/ai/ChaseState.h"
#include "game/ai/NavMeshHolder.h"
#include "game/ai/PatrolState.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/combat/NetworkView.h"
#include "platform/nav/NavMesh.h"

namespace ai_test {

using namespace combat_test;

class CountingState : public IEnemyState {
public:
    int ticks = 0;
    void UpdateState() override { ++ticks; }
    void ToPatrolState() override {}
    void ToChaseState(TankController*) override {}
    void ToAttackState(TankController*) override {}
    const char* Name() const override { return "countingState"; }
};

class FakeSession : public NetworkSession {
public:
    bool master = false;
    bool IsMasterClient() const override { return master; }
    NetworkView* FindView(std::int32_t) const override { return nullptr; }
    void OnTankDestrroy(TankController&) override {}
    void ShowSwitchCamButton() override {}
};

// A 240 m flat field around the origin at y = 0, built once.
inline const af::NavMesh& FieldMesh() {
    static const af::NavMesh mesh = [] {
        af::NavGeometry g;
        const float half = 120;
        g.vertices = {-half, 0, -half, half, 0, -half, half, 0, half, -half, 0, half};
        g.indices = {0, 2, 1, 0, 3, 2};
        af::NavSettings settings;
        settings.buildThreads = 1;
        return af::NavMesh::Build(g, settings);
    }();
    return mesh;
}

class AiRig : public CombatRig {
protected:
    // A computer tank with a brain, initialised as the spawner does (brain first).
    StatePatternEnemy* AddBrain(RigTank& t) {
        auto* brain = t.root->AddComponent<StatePatternEnemy>();
        t.drive->Initialize();
        return brain;
    }
    // A gun mantlet in front of the hull, in the path of the tank's own sight rays.
    void AddMantlet(RigTank& t) {
        af::Object* mantlet = engine.CreateObject("mantlet", t.root);
        mantlet->localPosition = {0, 1, 3.3f};
        mantlet->AddComponent<af::BoxCollider>()->size = {1, 1, 0.6f};
    }
    void HoldMesh() { engine.CreateObject("navmesh")->AddComponent<NavMeshHolder>()->Lend(&FieldMesh()); }
    af::Object* Point(const Vec3& at) {
        af::Object* o = engine.CreateObject("waypoint");
        o->localPosition = at;
        return o;
    }
    af::Object* Wall(const Vec3& at, const Vec3& size) {
        af::Object* o = engine.CreateObject("wall");
        o->localPosition = at;
        o->AddComponent<af::BoxCollider>()->size = size;
        return o;
    }
};

} // namespace ai_test
