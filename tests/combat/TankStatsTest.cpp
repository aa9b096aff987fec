// A tank's statistics from the progress record: base values plus upgrade steps, the player's
// and the bots' sources, trimmed keys and the refusal of data that names nothing.
#include "tests/combat/CombatRig.h"

#include "platform/engine/Log.h"

namespace combat_test {
namespace {

using Type = UpgradeData::UpgradeType;

// Upgrade levels are written to the shared record and take effect when SetStats runs, so a case
// sets the levels first, then makes the tank, then calls SetStats. The catalogue behind the
// numbers has T-34 with base armour 100 and Tiger with 150, and a step of 10 for each armour
// level.
class TankStats : public CombatRig {
protected:
    // Both lookups are used without a null check: the tank and the upgrade type must exist in the
    // record.
    void SetLevel(const std::string& tank, Type type, int level) {
        record.GetTankByName(tank)->FindProgress(type)->upgradeProgress = level;
    }
};

struct StatCase {
    const char* name;
    int level;
    float armor, speed, damage, reload, detect;
};

class PlayerStatsByLevel : public TankStats, public ::testing::WithParamInterface<StatCase> {};

TEST_P(PlayerStatsByLevel, AreBasePlusLevelTimesStep) {
    const StatCase& c = GetParam();
    MakeBattle();
    // All five get the same level, so each expected value is its base plus that level times its
    // own step.
    for (Type type : {Type::armor, Type::speed, Type::damage, Type::reload, Type::detectRadius})
        SetLevel("T-34", type, c.level);
    RigTank t = MakeTank("T-34", Tank::AllyType::AntiNazy, {});
    t.info = MakeBar();
    // The bar has to be attached before SetStats, which passes the maximum on to it.
    t.controller->ingameTankInfo = t.info;
    t.controller->SetStats();

    TankController& tc = *t.controller;
    EXPECT_FLOAT_EQ(tc._baseArmor, c.armor);
    EXPECT_FLOAT_EQ(tc.CurrentArmor(), c.armor);
    EXPECT_FLOAT_EQ(tc._baseSpeed, c.speed);
    EXPECT_FLOAT_EQ(t.drive->maxSpeed, c.speed);
    EXPECT_FLOAT_EQ(tc._currentamage, c.damage);
    EXPECT_FLOAT_EQ(tc.CurrentReload(), c.reload);
    EXPECT_FLOAT_EQ(t.gun->ReloadTime(), c.reload) << "the gun reloads in the tank's time";
    EXPECT_FLOAT_EQ(tc.CurrentDetectRadius(), c.detect);
    EXPECT_FLOAT_EQ(t.info->MaxValue(), c.armor);
    // 100 is a percentage here: a tank upgraded to 140 starts with 140 of 140.
    EXPECT_EQ(t.info->valueLabel->Text(), "100");
}

// The steps are 10 armour, 2 speed, 5 damage, -0.25 s reload and 4 detection radius. Level 4 gives
// 100 + 40 = 140 armour and 2 - 1 = 1 s reload: the reload step is negative, so upgrades shorten
// it.
INSTANTIATE_TEST_SUITE_P(Levels, PlayerStatsByLevel,
                         ::testing::Values(StatCase{"base", 0, 100, 40, 30, 2, 60},
                                           StatCase{"one", 1, 110, 42, 35, 1.75f, 64},
                                           StatCase{"four", 4, 140, 48, 50, 1, 76}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TankStats, EachCharacteristicTakesOnlyItsOwnLevel) {
    MakeBattle();
    // Different levels for two characteristics, so a mix-up would show: armour is 100 + 3 * 10 and
    // reload 2 - 2 * 0.25.
    SetLevel("T-34", Type::reload, 2);
    SetLevel("T-34", Type::armor, 3);
    RigTank t = MakeTank("T-34", Tank::AllyType::AntiNazy, {});
    t.controller->SetStats();
    EXPECT_FLOAT_EQ(t.controller->_baseArmor, 130);
    EXPECT_FLOAT_EQ(t.controller->CurrentReload(), 1.5f);
    EXPECT_FLOAT_EQ(t.controller->_baseDamage, 30);
    EXPECT_EQ(t.controller->GetUpgradeLevel(Type::reload), 2);
    // The value is the change the level brings, with its sign, not the resulting reload time.
    EXPECT_FLOAT_EQ(t.controller->GetUpgradeValue(Type::reload), -0.5f);
}

TEST_F(TankStats, KeysMatchAfterTrimmingBothSides) {
    MakeBattle();
    SetLevel(" Tiger ", Type::armor, 1);
    // The catalogue says " Tiger ", the template "Tiger\t".
    RigTank t = MakeTank("Tiger\t", Tank::AllyType::Nazy, {});
    t.controller->SetStats();
    // 150 + 10: both the base row and the upgrade level were found despite the spaces and the tab.
    EXPECT_FLOAT_EQ(t.controller->_baseArmor, 160);
    ASSERT_NE(t.controller->GetTankByName("  Tiger"), nullptr);
    // Trimming serves the comparison; the stored name keeps its spaces.
    EXPECT_EQ(t.controller->GetTankByName("  Tiger")->tankName, " Tiger ");
    EXPECT_EQ(t.controller->GetTankByName("tiger"), nullptr) << "the match stays case-sensitive";
}

TEST_F(TankStats, BotsTakeTheUpgradesOfThePlayersTankNotTheirOwn) {
    MakeBattle();
    SetLevel("T-34", Type::armor, 2);
    SetLevel(" Tiger ", Type::armor, 5);  // the bot type's own level plays no part
    RigTank player = MakeTank("T-34", Tank::AllyType::AntiNazy, {});
    // A bot finds the player's tank through the game manager, so this has to be set before its
    // SetStats.
    gm->playerController = player.controller;
    RigTank bot = MakeTank("Tiger", Tank::AllyType::Nazy, {0, 0, 30}, /*ai=*/true);
    // A value that no row here yields, so it shows if SetStats writes the radius.
    bot.controller->CurrentDetectRadius(7);
    bot.controller->SetStats();
    // The bot type's own level 5 would have given 150 + 50 = 200.
    EXPECT_FLOAT_EQ(bot.controller->_baseArmor, 170) << "Tiger's 150 + 2 steps of the player's T-34";
    EXPECT_FLOAT_EQ(bot.controller->CurrentArmor(), 170);
    // Tiger's base speed: the T-34 has no speed level, so nothing is added.
    EXPECT_FLOAT_EQ(bot.drive->maxSpeed, 30);
    EXPECT_FLOAT_EQ(bot.controller->CurrentDetectRadius(), 7) << "a bot's detection radius is not written";
}

TEST_F(TankStats, TheNameLineShowsOnlyInMultiplayer) {
    for (GameMode mode : {GameMode::Battlefield, GameMode::Multiplayer}) {
        MakeBattle(mode);
        RigTank t = MakeTank("T-34", Tank::AllyType::AntiNazy, {});
        t.info = MakeBar();
        t.controller->ingameTankInfo = t.info;
        t.controller->SetStats();
        // Asks for the label's own switch, so an inactive parent could not pass for a hidden name.
        EXPECT_EQ(t.info->playerName->GetObject().IsActiveSelf(), mode == GameMode::Multiplayer);
    }
}

TEST_F(TankStats, AnUnknownTankOrAMissingUpgradeRowLeavesTheStatisticsUnset) {
    MakeBattle();
    af::LogCapture log;
    RigTank unknown = MakeTank("Panther", Tank::AllyType::Nazy, {});
    unknown.controller->SetStats();
    EXPECT_FLOAT_EQ(unknown.controller->_baseArmor, 0);
    EXPECT_TRUE(log.Contains("Panther"));

    // The detection row is the last one in the record, so dropping the last removes it.
    record.upgradeData.pop_back();  // no detectRadius row
    RigTank t = MakeTank("T-34", Tank::AllyType::AntiNazy, {0, 0, 20});
    t.controller->SetStats();
    // Armour stays 0 although its row is still there: one missing row stops the whole set from
    // being applied.
    EXPECT_FLOAT_EQ(t.controller->_baseArmor, 0);
    EXPECT_FLOAT_EQ(t.drive->maxSpeed, 40) << "the template's speed stays";
    EXPECT_TRUE(log.Contains("detectRadius"));
}

TEST_F(TankStats, TheAiFlagOfTheMomentChoosesPlayerOrBotStatistics) {
    MakeBattle();
    SetLevel(" Tiger ", Type::armor, 1);
    RigTank player = MakeTank("T-34", Tank::AllyType::AntiNazy, {});
    gm->playerController = player.controller;
    // This tank is not the registered player and stands on the other side, so the AI flag alone
    // decides that it uses its own level: 150 + 10.
    RigTank asPlayer = MakeTank("Tiger", Tank::AllyType::Nazy, {0, 0, 20}, /*ai=*/false);
    RigTank asBot = MakeTank("Tiger", Tank::AllyType::Nazy, {0, 0, 40}, /*ai=*/true);
    asPlayer.controller->SetStats();
    asBot.controller->SetStats();
    EXPECT_FLOAT_EQ(asPlayer.controller->_baseArmor, 160) << "its own upgrades";
    EXPECT_FLOAT_EQ(asBot.controller->_baseArmor, 150) << "the player's T-34 has none";
    // The detection radius is written for this tank, unlike for a bot.
    EXPECT_FLOAT_EQ(asPlayer.controller->CurrentDetectRadius(), 50);
}

} // namespace
} // namespace combat_test
