// Chase and attack: sight and line of fire, the turret laying, the hand-overs with their brake
// values, and the fire order.
#include "tests/ai/AiRig.h"

#include "game/ai/Steering.h"

#include <cmath>

namespace ai_test {
namespace {

// Checks the chase and attack states by forcing the brain into one of them, running a single tick
// by hand and reading the state, targets and command it leaves. Start has to come first, since it
// makes the battle, the hunter with its gun and brain, and the enemy. Tick only writes orders into
// the brain's command; a frame must follow before the hull or gun acts on them. A tick may also
// hand over to the other state, so the next one can run different code.
class Fight : public AiRig {
protected:
    RigTank hunter;
    StatePatternEnemy* brain = nullptr;

    // A computer tank of the AntiNazy side at the origin facing +Z, its gun along +Z at 2 units
    // up, and an enemy at `at`.
    RigTank Start(const Vec3& at) {
        MakeBattle();
        hunter = ArmedTank(Tank::AllyType::AntiNazy, {}, true);
        AddMantlet(hunter);
        brain = AddBrain(hunter);
        RigTank enemy = ArmedTank(Tank::AllyType::Nazy, at, true);
        Frames(1);
        return enemy;
    }
    // Calls the state directly and so bypasses the brain's timer. It looks up currentState each
    // time, which makes a second call follow any transition the first one made.
    void Tick() { brain->currentState->UpdateState(); }
    int Shells() const { return static_cast<int>(engine.FindAll<Projectile>().size()); }
};

TEST_F(Fight, AChaseTurnsToAttackWhenTheBarrelsLineMeetsTheTarget) {
    RigTank enemy = Start({0, 0, 30});
    brain->ToChaseState(enemy.controller);
    Tick();
    EXPECT_EQ(brain->currentState, brain->attackState.get());
    EXPECT_EQ(brain->attackState->attackTarget.Get(), enemy.controller);
    EXPECT_FLOAT_EQ(brain->command.brake, 0.8f);
}

TEST_F(Fight, AChaseEndsWhenTheTargetIsDestroyedKeepingTheBrake) {
    RigTank enemy = Start({0, 0, 30});
    brain->ToChaseState(enemy.controller);
    // Neither 0 nor the 0.8 of an attack, so the final check can tell an untouched brake from one
    // that was set.
    brain->command.brake = 0.3f;
    enemy.controller->TakeDamage(500);
    Tick();
    EXPECT_EQ(brain->currentState, brain->patrolState.get());
    EXPECT_FALSE(brain->target);
    EXPECT_FLOAT_EQ(brain->command.brake, 0.3f);
}

TEST_F(Fight, AWallBetweenEndsTheChase) {
    RigTank enemy = Start({0, 0, 30});
    // The wall stands halfway to the enemy and covers the gun's height of 2 units, so it cuts off
    // sight as well as fire. Losing sight leads to patrol; a blocked shot alone would leave the
    // chase running.
    Wall({0, 2, 15}, {20, 6, 1});
    brain->ToChaseState(enemy.controller);
    Tick();
    EXPECT_EQ(brain->currentState, brain->patrolState.get());
}

TEST_F(Fight, AnotherTankBetweenStillCountsAsSightButNotAsALineOfFire) {
    HoldMesh();
    RigTank enemy = Start({0, 0, 40});
    ArmedTank(Tank::AllyType::AntiNazy, {0, 0, 18}, true);  // in the way
    Frames(1);
    brain->ToChaseState(enemy.controller);
    Tick();
    EXPECT_EQ(brain->currentState, brain->chaseState.get());
    ASSERT_GE(brain->nmp.corners.size(), 2u) << "a path towards the target";
    EXPECT_NEAR(brain->nmp.corners.back().z, 40, 0.5f);
    EXPECT_FLOAT_EQ(brain->command.throttle, 1) << "the target lies ahead";
}

TEST_F(Fight, TheLineOfFireIsCastOnlyWhenItCanMeetTheTarget) {
    RigTank ahead = Start({0, 0, 30});
    RigTank aside = ArmedTank(Tank::AllyType::Nazy, {40, 0, 0}, true);
    Frames(1);
    af::PhysicsWorld& w = *engine.Service<af::PhysicsWorld>();
    // The counter is cumulative, so each check takes the difference around a single call.
    std::uint64_t before = w.RayCount();
    EXPECT_TRUE(Steering::CanHit(*brain, ahead.controller));
    EXPECT_EQ(w.RayCount() - before, 1u);
    before = w.RayCount();
    EXPECT_FALSE(Steering::CanHit(*brain, aside.controller)) << "the barrel points along +Z";
    EXPECT_EQ(w.RayCount() - before, 0u) << "a line that misses the target's box needs no ray";
    before = w.RayCount();
    // Sight does not depend on where the barrel points: the same tank that needed no ray for the
    // line of fire gets one here and is seen.
    EXPECT_TRUE(Steering::TargetIsVisible(*brain, aside.controller, {0, 1, 0}));
    EXPECT_EQ(w.RayCount() - before, 1u);
}

TEST_F(Fight, DistanceAloneNeverEndsAChase) {
    // The distance is sqrt(60² + 300²), about 306 units, three times the brain's attackDistance of
    // 100. The sideways offset, about 11 degrees, also keeps the barrel's line off the target, so
    // no attack starts.
    RigTank enemy = Start({60, 0, 300});
    brain->ToChaseState(enemy.controller);
    Tick();
    Tick();
    EXPECT_EQ(brain->currentState, brain->chaseState.get());
}

struct LayCase {
    const char* name;
    Vec3 target;
};

class TurretLaying : public Fight, public ::testing::WithParamInterface<LayCase> {};

TEST_P(TurretLaying, IsTheSineOfTheTargetsBearingOffTheGun) {
    RigTank enemy = Start(GetParam().target);
    brain->ToChaseState(enemy.controller);
    Tick();
    // Tick runs no frame, so the gun still stands where it stood when the command was computed.
    // Dividing by the full length makes this a sine: a target 45 degrees to the right gives about
    // 0.7, and FarRight, slightly behind, still gives nearly 1.
    const Vec3 local = hunter.gun->MainGun()->InverseTransformPoint(GetParam().target);
    EXPECT_NEAR(brain->command.turret, local.x / local.Length(), 1e-5f);
    EXPECT_EQ(brain->command.turret > 0, GetParam().target.x > 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, TurretLaying,
                         ::testing::Values(LayCase{"Right", {30, 0, 30}}, LayCase{"Left", {-30, 0, 10}},
                                           LayCase{"FarRight", {80, 0, -10}}),
                         [](const auto& info) { return std::string(info.param.name); });

class GunLaying : public Fight, public ::testing::WithParamInterface<float> {};

TEST_P(GunLaying, RaisesOrLowersTheGunTowardsTheTargetsHull) {
    const float height = GetParam();
    // Seen from a gun 2 units up, the target's position lies roughly 10 degrees above the level
    // line for 12 and 13 degrees below it for -12.
    RigTank enemy = Start({0, height, 60});
    brain->ToChaseState(enemy.controller);
    Tick();
    EXPECT_EQ(brain->command.elevation > 0, height > 0);
    EXPECT_GT(std::fabs(brain->command.elevation), 0.5f) << "several degrees off: near full speed";
}

INSTANTIATE_TEST_SUITE_P(Heights, GunLaying, ::testing::Values(12.0f, -12.0f),
                         [](const auto& info) { return info.param > 0 ? std::string("Above") : std::string("Below"); });

TEST_F(Fight, AnAttackWhoseLineIsBlockedGoesBackToChaseAndReleasesTheBrake) {
    RigTank enemy = Start({0, 0, 30});
    brain->ToChaseState(enemy.controller);
    Tick();
    ASSERT_EQ(brain->currentState, brain->attackState.get());
    // The move puts the target about 25 degrees to the right, since 14 / 30 is the tangent. Sight
    // survives, so the attack falls back to chase and not to patrol.
    enemy.root->SetPosition({14, 0, 30});  // still in sight, off the barrel's line
    Frames(1);
    Tick();
    EXPECT_EQ(brain->currentState, brain->chaseState.get());
    EXPECT_EQ(brain->chaseState->chaseTarget.Get(), enemy.controller);
    EXPECT_FLOAT_EQ(brain->command.brake, 0);
}

TEST_F(Fight, AnAttackOnATankOfTheOwnSideOrADestroyedOneReturnsToPatrol) {
    // This enemy only completes the setup and stands far off to the side. The loop supplies the
    // targets that matter.
    Start({60, 0, 300});
    for (int variant = 0; variant < 2; ++variant) {
        RigTank target = ArmedTank(variant == 0 ? Tank::AllyType::AntiNazy : Tank::AllyType::Nazy, {0, 0, 30 + 10.0f * variant}, true);
        if (variant == 1) target.controller->IsDestroy(true);
        brain->ToAttackState(target.controller);
        // Set after entering the attack, so the 0 checked below must come from leaving it.
        brain->command.brake = 0.8f;
        Tick();
        EXPECT_EQ(brain->currentState, brain->patrolState.get()) << "variant " << variant;
        EXPECT_FLOAT_EQ(brain->command.brake, 0) << "variant " << variant;
        EXPECT_FALSE(brain->attackState->attackTarget);
    }
}

TEST_F(Fight, AnAttackStopsTheTankAndOrdersFireOnEveryTickTheGunDecides) {
    RigTank enemy = Start({0, 0, 30});
    brain->ToAttackState(enemy.controller);
    hunter.gun->loadingTime = 0;  // still reloading
    // The hull is given speed so that the halt order has something to stop.
    hunter.body->SetVelocity({0, 0, 4});
    Tick();
    EXPECT_EQ(brain->currentState, brain->attackState.get());
    EXPECT_TRUE(brain->command.halt && brain->command.fire) << "a dead stop and a shot, in the next step";
    Frames(1);
    const af::Vec3 v = hunter.body->Velocity();
    EXPECT_LT(std::hypot(v.x, v.z), 0.05f) << "stopped dead";
    EXPECT_EQ(Shells(), 0) << "nothing leaves the barrel before the reload time";
    EXPECT_FALSE(brain->command.fire) << "the order is for one step";

    // loadingTime counts up towards the reload time, so this makes the gun ready. The earlier
    // order was used up in one step, hence the new Tick.
    hunter.gun->loadingTime = hunter.controller->CurrentReload();
    Tick();
    Frames(1);
    EXPECT_EQ(Shells(), 1);
    EXPECT_EQ(hunter.gun->SelectedAmmo(), 0) << "the AI never changes the ammunition";
}

TEST_F(Fight, TheAttackSteersStraightAtTheTargetTurningRightWhenItIsDeadBehind) {
    RigTank enemy = Start({0, 0, -30});
    brain->ToAttackState(enemy.controller);
    Tick();
    // Straight behind, the target has no sideways offset to choose a side, so the full right turn
    // is a fixed rule. The order stands although the same tick hands over to chase.
    EXPECT_FLOAT_EQ(brain->command.steering, 1) << "the patrol would turn left here";
    EXPECT_EQ(brain->currentState, brain->chaseState.get()) << "in sight, off the barrel's line";
}

TEST_F(Fight, AShellFromTheAttackDamagesTheTarget) {
    RigTank enemy = Start({0, 0, 30});
    brain->ToAttackState(enemy.controller);
    hunter.gun->loadingTime = 10;
    // Longer than the 0.15 s interval, so the brain ticks by itself and the whole way from timer
    // to shell is covered. The frames after it give the shell time to arrive.
    Frames(1, 0.2f);  // the brain's own tick fires
    Frames(30);
    EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 70);
}

} // namespace
} // namespace ai_test
