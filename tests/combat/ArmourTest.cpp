// The armour setter and destruction: 0 is alive, below 0 destroys once, repairs stop at the
// maximum, and the battle hears about it the right way for each kind of tank.
#include "tests/combat/CombatRig.h"

namespace combat_test {
namespace {

// Damages and repairs tanks through TankController, then reads the armour, the health bar, the
// wreck and the battle's count and outcome. ArmedTank gives each tank 100 armour, which the damage
// figures are chosen around. Tests that involve the battle call MakeBattle first and set the
// player and enemy count by hand, because the rig has no spawner to do so. No frames are run, so
// the results must be in place as soon as the damage call returns.
class Armour : public CombatRig {};

TEST_F(Armour, ExactlyZeroKeepsTheTankAliveAndTheNextHitDestroysIt) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, /*ai=*/true);
    t.controller->TakeDamage(100);
    EXPECT_FLOAT_EQ(t.controller->CurrentArmor(), 0);
    EXPECT_FALSE(t.controller->IsDestroy());
    EXPECT_TRUE(t.root->IsActive());
    EXPECT_EQ(t.info->valueLabel->Text(), "0");

    // The armour is already 0, so even half a point takes it below zero and destroys the tank.
    t.controller->TakeDamage(0.5f);
    EXPECT_TRUE(t.controller->IsDestroy());
}

TEST_F(Armour, BelowZeroShowsZeroAndDestroysOnceWhateverFollows) {
    MakeBattle();
    RigTank player = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -30});
    gm->playerController = player.controller;
    // Set higher than the one enemy built here, so that its loss leaves 2 and does not end the
    // battle.
    gm->EnemyAmount(3);
    RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {5, 0, 7}, /*ai=*/true, 90);

    // 100 - 130 would be -30; both the stored value and the label must stop at 0.
    enemy.controller->TakeDamage(130);
    EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 0);
    EXPECT_EQ(enemy.info->valueLabel->Text(), "0");
    EXPECT_TRUE(enemy.controller->IsDestroy());
    EXPECT_FALSE(enemy.root->IsActive());
    EXPECT_FALSE(enemy.drive->controllable);
    EXPECT_FALSE(enemy.gun->controllable);
    EXPECT_EQ(gm->EnemyAmount(), 2);
    // The ASSERT guards the next line, which dereferences the first marker found.
    ASSERT_EQ(Count("Wreck"), 1);
    af::Object& wreck = engine.FindFirst<Marker>()->GetObject();
    // The wreck stands on its own, so deactivating the tank's root does not hide it, and it takes
    // over the tank's place and heading.
    EXPECT_EQ(wreck.Parent(), nullptr);
    EXPECT_FLOAT_EQ(wreck.Position().x, 5);
    EXPECT_FLOAT_EQ(wreck.Position().z, 7);
    EXPECT_NEAR(wreck.Rotation().EulerAngles().y, 90, 1e-3);

    // Armour rests at 0 after destruction, so each further hit would go below zero again. Only
    // remembering that the tank is destroyed prevents a second wreck and a second deduction.
    enemy.controller->TakeDamage(50);
    enemy.controller->TakeDamage(50);
    EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 0);
    EXPECT_EQ(Count("Wreck"), 1) << "one wreck only";
    EXPECT_EQ(gm->EnemyAmount(), 2) << "one enemy counted only";
}

TEST_F(Armour, RepairsStopAtTheMaximum) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    t.controller->TakeDamage(30);
    // 100 - 30 leaves 70, and 70 + 80 = 150 is cut to the maximum of 100.
    t.controller->CurrentArmor(t.controller->CurrentArmor() + 80);
    EXPECT_FLOAT_EQ(t.controller->CurrentArmor(), 100);
    EXPECT_EQ(t.info->valueLabel->Text(), "100");
}

struct DestructionCase {
    const char* name;
    Tank::AllyType team;
    bool ai;
    bool isPlayer;
    // Counted from the 2 enemies that the test sets before the hit.
    int enemiesLeft;
    GameManager::Outcome outcome;
};

// CombatRig already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DestroyedOffline : public CombatRig, public ::testing::WithParamInterface<DestructionCase> {};

TEST_P(DestroyedOffline, TellsTheBattleWhatItMeans) {
    const DestructionCase& c = GetParam();
    MakeBattle(GameMode::Missions);
    RigTank player = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -30});
    gm->playerController = player.controller;
    gm->EnemyAmount(2);
    // RigTank holds only pointers, so in the player's case this copy refers to the same tank.
    RigTank victim = c.isPlayer ? player : ArmedTank(c.team, {10, 0, 0}, c.ai);

    victim.controller->TakeDamage(101);
    EXPECT_TRUE(victim.controller->IsDestroy());
    EXPECT_EQ(gm->EnemyAmount(), c.enemiesLeft);
    EXPECT_EQ(gm->BattleOutcome(), c.outcome);
}

// Only the enemy bot lowers the count, 2 to 1, and the battle goes on. Losing an ally changes
// neither value, while losing the player ends the battle with both enemies left.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DestroyedOffline,
    ::testing::Values(
        DestructionCase{"EnemyBot", Tank::AllyType::Nazy, true, false, 1, GameManager::Outcome::None},
        DestructionCase{"AlliedBot", Tank::AllyType::AntiNazy, true, false, 2, GameManager::Outcome::None},
        DestructionCase{"Player", Tank::AllyType::AntiNazy, false, true, 2, GameManager::Outcome::Lost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Armour, TheLastEnemyDestroyedWinsTheBattle) {
    MakeBattle(GameMode::Battlefield);
    RigTank player = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -30});
    gm->playerController = player.controller;
    // One enemy is left, so its loss brings the count to 0 and decides the battle.
    gm->EnemyAmount(1);
    RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {10, 0, 0}, true);
    enemy.controller->TakeDamage(200);
    EXPECT_EQ(gm->EnemyAmount(), 0);
    EXPECT_EQ(gm->BattleOutcome(), GameManager::Outcome::Won);
}

TEST_F(Armour, WithoutABattleControllerATankIsDestroyedLocallyOnly) {
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    // MakeBattle was not called, so destruction has no controller to report to and must still
    // leave a wreck.
    ASSERT_EQ(GameManager::instance(engine), nullptr);
    t.controller->TakeDamage(150);
    EXPECT_TRUE(t.controller->IsDestroy());
    EXPECT_EQ(Count("Wreck"), 1);
}

TEST_F(Armour, DamageAddsTheSelectedRowsBonus) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    EXPECT_FLOAT_EQ(t.controller->CurrentDamage(), 30);
    t.gun->SelectAmmo(1);
    EXPECT_FLOAT_EQ(t.controller->CurrentDamage(), 90) << "30 + the special row's 60, added";
    // The setter takes the value without the bonus and the getter adds it: 12 + 60 = 72. Writing
    // back a value that was read would therefore count the bonus twice.
    t.controller->CurrentDamage(12);
    EXPECT_FLOAT_EQ(t.controller->CurrentDamage(), 72);
}

} // namespace
} // namespace combat_test
