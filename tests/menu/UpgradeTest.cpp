// The upgrade screen: step prices, the step limit, a purchase with the exact balance, the step
// figures, a price that cannot wrap, and the preparation screen's view of a new step.
#include <limits>

#include "game/menu/UpgradeItem.h"
#include "tests/menu/MenuRig.h"

namespace {

using Type = UpgradeData::UpgradeType;

// Reaches the upgrade screen as a player does, through the tank's block in the shop. What a test
// changes in the record goes in before this call.
void OpenUpgrades(MenuRig& rig, const char* tank = "T-34") {
    rig.ChooseSide();
    ASSERT_TRUE(rig.Tap("garageButton"));
    rig.Frames();
    ASSERT_TRUE(rig.Tap(std::string("ShopBlock:") + tank + "/upgradeButton"));
    ASSERT_TRUE(rig.Shown("upgrade"));
}

} // namespace

TEST(Upgrades, EachStepCostsTwentyMoreThanTheOneBefore) {
    // Armour starts at 100 gold.
    const std::pair<int, const char*> prices[] = {{0, "100"}, {1, "120"}, {2, "140"}, {7, "240"}};
    // The price is 100 + 20 * level, so level 7 gives 240.
    for (const auto& [level, price] : prices) {
        SCOPED_TRACE(level);
        MenuRig rig;
        rig.Record().GetTankByName("T-34")->FindProgress(Type::armor)->upgradeProgress = level;
        OpenUpgrades(rig);
        EXPECT_EQ(rig.Text("UpgradeItem:armor/price_label"), price);
    }
}

TEST(Upgrades, ThePriceOfAStepIsHeldAtTheLimitInsteadOfWrapping) {
    MenuRig rig;
    // Lifts the step limit so that the item is still on sale at the very high level set next.
    rig.Record().FindUpgradeData(Type::armor)->upgradeMaxSteps = std::numeric_limits<std::int32_t>::max();
    // The price here would be 100 + 20 * 2147483643 = 42949672960, which is ten times 2^32 and
    // would wrap to 0 in 32 bits. Staying 4 below the maximum leaves room for the purchase to
    // raise the level by one.
    rig.Record().GetTankByName("T-34")->FindProgress(Type::armor)->upgradeProgress =
        std::numeric_limits<std::int32_t>::max() - 4;
    rig.Record().gold = 5e9f;
    OpenUpgrades(rig);
    EXPECT_EQ(rig.Get<UpgradeItem>("UpgradeItem:armor").GetPrice(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rig.Text("UpgradeItem:armor/price_label"), "2147483647");
    ASSERT_TRUE(rig.Tap("UpgradeItem:armor/buyButton"));
    // As a float the price is 2147483648, which leaves 2852516352. A negative price would have
    // raised the balance.
    EXPECT_FLOAT_EQ(rig.Record().gold, 5e9f - 2147483647.0f) << "a price, never a payment";
}

TEST(Upgrades, TheStepAtTheLimitIsOfferedAndTheOneAfterItIsNot) {
    MenuRig rig;
    // The limit is inclusive: a tank at level 3 may still buy, one at level 4 may not. It is set
    // once for the kind of upgrade, while progress is kept for each tank.
    rig.Record().FindUpgradeData(Type::speed)->upgradeMaxSteps = 3;
    Tank& t34 = *rig.Record().GetTankByName("T-34");
    t34.FindProgress(Type::speed)->upgradeProgress = 3;
    rig.Record().GetTankByName("KV-1")->unlock = true;
    rig.Record().gold = 1000;
    OpenUpgrades(rig);
    EXPECT_TRUE(rig.Shown("UpgradeItem:speed/buyButton"));
    EXPECT_FALSE(rig.Shown("UpgradeItem:speed/maxLabel"));
    // Speed starts at 80, so level 3 costs 80 + 20 * 3 = 140, and 860 of the 1000 gold is left
    // after the purchase.
    EXPECT_EQ(rig.Text("UpgradeItem:speed/price_label"), "140");
    ASSERT_TRUE(rig.Tap("UpgradeItem:speed/buyButton"));
    EXPECT_EQ(t34.Level(Type::speed), 4);
    EXPECT_FLOAT_EQ(rig.Record().gold, 860);
    EXPECT_FALSE(rig.Shown("UpgradeItem:speed/buyButton"));
    EXPECT_TRUE(rig.Shown("UpgradeItem:speed/maxLabel"));
    // The button still exists but is hidden, so Tap returns false without clicking it.
    EXPECT_FALSE(rig.Tap("UpgradeItem:speed/buyButton"));
    EXPECT_EQ(t34.Level(Type::speed), 4);

    // Another tank of the side, lower in speed, gets the button back.
    rig.Tap("upgrade/backButton");
    rig.Frames();
    ASSERT_TRUE(rig.Tap("ShopBlock:KV-1/upgradeButton"));
    EXPECT_TRUE(rig.Shown("UpgradeItem:speed/buyButton"));
    EXPECT_EQ(rig.Text("UpgradeItem:speed/price_label"), "80");
}

TEST(Upgrades, ABalanceEqualToThePriceBuysTheStepLeavesNothingAndSaves) {
    MenuRig rig;
    rig.Record().gold = 120;
    OpenUpgrades(rig);
    const float before = rig.Fill("UpgradeItem:damage/slider");
    ASSERT_TRUE(rig.Tap("UpgradeItem:damage/buyButton"));
    EXPECT_FLOAT_EQ(rig.Record().gold, 0);
    EXPECT_EQ(rig.Record().GetTankByName("T-34")->Level(Type::damage), 1);
    EXPECT_NEAR(rig.Fill("UpgradeItem:damage/slider") - before, 10.0f / 320, 1e-5f) << "one step of 10 on 320";
    EXPECT_EQ(rig.Text("UpgradeItem:damage/price_label"), "140");
    EXPECT_EQ(rig.Text("upgrade/gold"), "0");
    ASSERT_TRUE(rig.SaveExists());
    // Both entries are found by position, the T-34 first among the saved tanks and damage third in
    // its progress, so a change of order in the record breaks this check.
    EXPECT_EQ(rig.SavedNow().Tanks[0].upgradeProgress[2].upgradeProgress, 1);

    // Too little for the next one: nothing changes.
    ASSERT_TRUE(rig.Tap("UpgradeItem:damage/buyButton"));
    // The tap before this lands and returns true even though a balance of 0 cannot pay 140; the
    // refusal shows in the level staying at 1.
    EXPECT_EQ(rig.Record().GetTankByName("T-34")->Level(Type::damage), 1);
}

TEST(Upgrades, TheStepFigureIsAPlusFollowedByTheStepWithItsOwnSign) {
    // The plus goes in front whatever the sign, so -0.1 reads "+-0.1", and a whole step is written
    // without decimals.
    const std::pair<float, const char*> steps[] = {{25, "+25"}, {0.5f, "+0.5"}, {-0.1f, "+-0.1"}, {0, "+0"}};
    for (const auto& [step, text] : steps) {
        SCOPED_TRACE(text);
        MenuRig rig;
        rig.Record().FindUpgradeData(Type::reload)->nextValueStep = step;
        OpenUpgrades(rig);
        EXPECT_EQ(rig.Text("UpgradeItem:reload/stepValue"), text);
    }
}

TEST(Upgrades, ThePreparationScreenShowsTheNewStepAndTheLowerGold) {
    MenuRig rig;
    // The first detection step costs 60, which leaves 40, and it raises the T-34's detection from
    // 70 to 75.
    rig.Record().gold = 100;
    OpenUpgrades(rig);
    ASSERT_TRUE(rig.Tap("UpgradeItem:detectRadius/buyButton"));
    rig.Tap("upgrade/backButton");
    rig.Tap("selectTrain/backButton");
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    EXPECT_EQ(rig.Text("prepare/gold"), "40");
    EXPECT_EQ(rig.Text("radarSliderValue"), "75");
    EXPECT_NEAR(rig.Fill("radarSlider"), 75.0f / 140, 1e-5f);
    // Armour was not bought, so its bar must still show the level 0 value.
    EXPECT_NEAR(rig.Fill("armorSlider"), 300.0f / 650, 1e-5f);
}
