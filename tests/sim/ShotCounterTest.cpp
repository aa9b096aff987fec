// The headless battle's shot counter: told of each shell as it is made, it counts a shell once,
// by the side of the tank that fired it, as soon as the shell's object is active, and never a
// shell that is gone before the frame ends.
#include "tests/combat/CombatRig.h"

#include "game/app/SimCommand.h"

namespace {

using namespace combat_test;

class ShotCounting : public CombatRig {
protected:
    RigTank player, enemy;
    app::ShotCounter* counter = nullptr;
    float shellsMade = 0;

    void SetUp() override {
        MakeBattle();
        player = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, 0});
        enemy = ArmedTank(Tank::AllyType::Nazy, {50, 0, 0});
        gm->playerController = player.controller;
        counter = engine.CreateObject("counter")->AddComponent<app::ShotCounter>();
        Frames(1);
    }
    // A shell far from everything (and from the other shells), so it meets nothing while the
    // test runs.
    af::Object* Shell(TankController* owner, af::Object* parent = nullptr) {
        shellsMade += 1;
        af::Object* o = engine.Instantiate("StdShell", {10.0f * shellsMade, 500, 0}, af::Quat::Identity(), parent);
        o->GetComponent<Projectile>()->SetOwner(owner);
        return o;
    }
};

TEST_F(ShotCounting, EachShellCountsOnceForItsSide) {
    Shell(player.controller);
    Shell(enemy.controller);
    Shell(enemy.controller);
    Frames(3);
    EXPECT_EQ(counter->player.shots, 1);
    EXPECT_EQ(counter->playerSide.shots, 1);
    EXPECT_EQ(counter->enemySide.shots, 2);
}

TEST_F(ShotCounting, AShellOnAnInactiveObjectCountsOnceItIsActive) {
    af::Object* rack = engine.CreateObject("rack");
    rack->SetActive(false);
    Shell(enemy.controller, rack);
    Frames(2);
    EXPECT_EQ(counter->enemySide.shots, 0);
    rack->SetActive(true);
    Frames(2);
    EXPECT_EQ(counter->enemySide.shots, 1);
}

TEST_F(ShotCounting, AShellGoneBeforeTheFrameEndsIsNotCounted) {
    engine.Destroy(Shell(enemy.controller));
    Frames(2);
    EXPECT_EQ(counter->enemySide.shots, 0);
}

} // namespace
