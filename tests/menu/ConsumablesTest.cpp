// The consumables shops of the preparation screen: the set counter and its bounds, the labels,
// a purchase with the exact balance (saved at once), a stock at its limit, and reopening.
#include "game/menu/BuyItemsPopup.h"
#include "tests/menu/MenuRig.h"

namespace {

void OpenShellShop(MenuRig& rig) {
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    rig.Frames();  // the preparation screen's first frame binds its shop buttons
    ASSERT_TRUE(rig.Tap("buyAmmo"));
    ASSERT_TRUE(rig.Shown("ammoPopup"));
}

} // namespace

TEST(Consumables, TheLeftArrowAtOneSetKeepsOneSet) {
    MenuRig rig;
    OpenShellShop(rig);
    // Five shells a set at the second shell row's price, 40.
    EXPECT_EQ(rig.Text("ammoPopup/counterLabel"), "5");
    EXPECT_EQ(rig.Text("ammoPopup/priceLabel"), "40");
    rig.Tap("ammoPopup/arrowLeft");
    EXPECT_EQ(rig.Get<BuyItemsPopup>("ammoPopup").Counter(), 1);
    EXPECT_EQ(rig.Text("ammoPopup/counterLabel"), "5");
    EXPECT_EQ(rig.Text("ammoPopup/priceLabel"), "40");
}

TEST(Consumables, ThreeSetsOfFiveAtFortyCostExactlyTheBalanceAndReachTheStockAtOnce) {
    MenuRig rig;
    rig.Record().gold = 120;
    OpenShellShop(rig);
    rig.Tap("ammoPopup/arrowRight");
    rig.Tap("ammoPopup/arrowRight");
    EXPECT_EQ(rig.Text("ammoPopup/counterLabel"), "15");
    EXPECT_EQ(rig.Text("ammoPopup/priceLabel"), "120");
    ASSERT_TRUE(rig.Tap("ammoPopup/buyButotn"));
    EXPECT_FLOAT_EQ(rig.Record().gold, 0);
    EXPECT_EQ(rig.Record().ammoAmount, 15);
    EXPECT_EQ(rig.Text("currentAmmoAmount"), "15");
    EXPECT_TRUE(rig.Shown("ammoPopup")) << "the popup stays for another purchase";
    EXPECT_EQ(rig.Text("ammoPopup/counterLabel"), "15");
    // Saved at once: a later reading of the save would otherwise take the shells back.
    ASSERT_TRUE(rig.SaveExists());
    EXPECT_EQ(rig.SavedNow().AmmoAmount, 15);
    EXPECT_FLOAT_EQ(rig.SavedNow().Gold, 0);
    // No gold left: the next purchase is refused.
    rig.Tap("ammoPopup/buyButotn");
    EXPECT_EQ(rig.Record().ammoAmount, 15);
}

TEST(Consumables, ReopeningThePopupStartsAgainAtOneSet) {
    MenuRig rig;
    OpenShellShop(rig);
    rig.Tap("ammoPopup/arrowRight");
    rig.Tap("ammoPopup/cancelButton");
    EXPECT_FALSE(rig.Shown("ammoPopup"));
    rig.Tap("buyAmmo");
    EXPECT_EQ(rig.Get<BuyItemsPopup>("ammoPopup").Counter(), 1);
    EXPECT_EQ(rig.Text("ammoPopup/priceLabel"), "40");
}

TEST(Consumables, TheCountAndTheStocksStayWithinTheirBounds) {
    MenuRig rig;
    rig.Record().gold = 1e9f;
    OpenShellShop(rig);
    auto& popup = rig.Get<BuyItemsPopup>("ammoPopup");
    for (int i = 0; i < BuyItemsPopup::MaxSets + 20; ++i) popup.Counter(popup.Counter() + 1);
    EXPECT_EQ(popup.Counter(), BuyItemsPopup::MaxSets);
    EXPECT_EQ(rig.Text("ammoPopup/counterLabel"), "495");
    popup.Counter(std::numeric_limits<int>::max());
    EXPECT_EQ(popup.Counter(), BuyItemsPopup::MaxSets);
    popup.Counter(std::numeric_limits<int>::min());
    EXPECT_EQ(popup.Counter(), 1);

    // A stock that one more set would carry past its limit takes no more.
    rig.Record().ammoAmount = BuyItemsPopup::MaxStock - 4;
    rig.Tap("ammoPopup/buyButotn");
    EXPECT_EQ(rig.Record().ammoAmount, BuyItemsPopup::MaxStock - 4);
    EXPECT_FLOAT_EQ(rig.Record().gold, 1e9f);
    rig.Record().ammoAmount = BuyItemsPopup::MaxStock - 5;
    rig.Tap("ammoPopup/buyButotn");
    EXPECT_EQ(rig.Record().ammoAmount, BuyItemsPopup::MaxStock);
}

TEST(Consumables, RepairKitsComeInSetsAtTheKitsPrice) {
    MenuRig rig;
    rig.Record().gold = 49;
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    rig.Frames();
    ASSERT_TRUE(rig.Tap("buyRepairKits"));
    EXPECT_EQ(rig.Text("repairKitPopup/counterLabel"), "3");
    EXPECT_EQ(rig.Text("repairKitPopup/priceLabel"), "50");
    rig.Tap("repairKitPopup/buyButotn");
    EXPECT_EQ(rig.Record().repairKit.amount, 0) << "one gold short";
    rig.Record().gold = 50;
    rig.Tap("repairKitPopup/buyButotn");
    EXPECT_EQ(rig.Record().repairKit.amount, 3);
    EXPECT_EQ(rig.Text("currentKitAmount"), "3");
    EXPECT_EQ(rig.SavedNow().RepairKit.amount, 3);
}
