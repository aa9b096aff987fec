// The garage's tank shop: buying at and below the price (compared as floats), what a purchase
// and a selection change, the bars on their fixed scales, and the paging control's bounds.
#include "game/menu/SelectTankMenu.h"
#include "game/menu/ShopBlock.h"
#include "tests/menu/MenuRig.h"

namespace {

// ASSERT_TRUE needs a void function and on failure returns from that function alone, so after a
// failed step here or in ChooseSide the test body still runs on. Gold and unlocks go into the
// record before this call, so the shop opens on the changed record.
void OpenShop(MenuRig& rig) {
    rig.ChooseSide();
    ASSERT_TRUE(rig.Tap("garageButton"));
    rig.Frames();  // the blocks' first frame
}

// Gives the blocks' names in child order. A block already destroyed may still be listed among the
// children, so it is left out and front() names a live one.
std::vector<std::string> Order(MenuRig& rig) {
    std::vector<std::string> names;
    for (af::Object* block : rig.Widget("selectTrain/grid").Children())
        if (!block->IsDestroyed()) names.push_back(block->Name());
    return names;
}

} // namespace

TEST(Shop, ATankAtExactlyTheBalanceIsBoughtSelectedMovedToTheFrontAndSaved) {
    MenuRig rig;
    // The Sherman costs 1500, so this balance meets the price with nothing over and must come down
    // to exactly 0.
    rig.Record().gold = 1500;
    OpenShop(rig);
    // With no file here yet, the one found after the tap must come from the purchase.
    ASSERT_FALSE(rig.SaveExists());
    ASSERT_TRUE(rig.Tap("ShopBlock:M4 Sherman/buyButton"));
    const Tank& sherman = *rig.Record().GetTankByName("M4 Sherman");
    EXPECT_FLOAT_EQ(rig.Record().gold, 0);
    EXPECT_TRUE(sherman.unlock);
    // Compares addresses: the record must point at its own entry for the tank, not at a copy of
    // it.
    EXPECT_EQ(rig.Record().currentPlayerTank, &sherman);
    EXPECT_TRUE(rig.Shown("ShopBlock:M4 Sherman/selectFrame"));
    EXPECT_FALSE(rig.Shown("ShopBlock:T-34/selectFrame"));
    EXPECT_FALSE(rig.Shown("ShopBlock:M4 Sherman/buyButton"));
    EXPECT_FALSE(rig.Shown("ShopBlock:M4 Sherman/pricePlate"));
    EXPECT_TRUE(rig.Shown("ShopBlock:M4 Sherman/upgradeButton"));
    EXPECT_TRUE(rig.Get<af::ButtonWidget>("ShopBlock:M4 Sherman/selectButton").IsEnabled());
    EXPECT_EQ(Order(rig).front(), "ShopBlock:M4 Sherman");
    EXPECT_EQ(rig.Text("selectTrain/gold"), "0");
    ASSERT_TRUE(rig.SaveExists());
    // The save holds the Sherman at index 1 although its block is now first in the shop, so the
    // move to the front does not reach the saved list.
    EXPECT_TRUE(rig.SavedNow().Tanks[1].unlock);
    EXPECT_FLOAT_EQ(rig.SavedNow().Gold, 0);
}

TEST(Shop, OneGoldBelowThePriceChangesNothingAndWritesNothing) {
    // 1499.99 would reach the price if the check rounded to whole gold, so the floats have to be
    // compared as they are.
    const float balances[] = {1499, 1499.99f};
    for (float gold : balances) {
        SCOPED_TRACE(gold);
        // A new rig for each balance brings its own scratch folder, so the missing save at the end
        // speaks for this balance alone.
        MenuRig rig;
        rig.Record().gold = gold;
        OpenShop(rig);
        const Tank* before = rig.Record().currentPlayerTank;
        EXPECT_TRUE(rig.Tap("ShopBlock:M4 Sherman/buyButton")) << "the tap lands; the purchase is refused";
        EXPECT_FLOAT_EQ(rig.Record().gold, gold);
        EXPECT_FALSE(rig.Record().GetTankByName("M4 Sherman")->unlock);
        EXPECT_EQ(rig.Record().currentPlayerTank, before);
        EXPECT_TRUE(rig.Shown("ShopBlock:M4 Sherman/buyButton"));
        EXPECT_FALSE(rig.SaveExists());
    }
}

TEST(Shop, SelectingAnOwnedTankMovesTheFrameToItAlone) {
    MenuRig rig;
    rig.Record().GetTankByName("KV-1")->unlock = true;
    OpenShop(rig);
    EXPECT_TRUE(rig.Shown("ShopBlock:T-34/selectFrame")) << "the frame starts on the tank driven";
    ASSERT_TRUE(rig.Tap("ShopBlock:KV-1/selectButton"));
    EXPECT_EQ(rig.Record().currentPlayerTank->tankName, "KV-1");
    for (const char* other : {"T-34", "M4 Sherman", "IS-2"})
        EXPECT_FALSE(rig.Shown(std::string("ShopBlock:") + other + "/selectFrame")) << other;
    EXPECT_TRUE(rig.Shown("ShopBlock:KV-1/selectFrame"));
    EXPECT_FALSE(rig.SaveExists()) << "selecting does not save";
    // A tank not owned keeps its select button, switched off.
    EXPECT_TRUE(rig.Shown("ShopBlock:IS-2/selectButton"));
    EXPECT_FALSE(rig.Get<af::ButtonWidget>("ShopBlock:IS-2/selectButton").IsEnabled());
    // Tap is also false for a hidden widget, but the button was just seen to be shown, so here it
    // is the click itself that is refused.
    EXPECT_FALSE(rig.Tap("ShopBlock:IS-2/selectButton"));
    EXPECT_EQ(rig.Record().currentPlayerTank->tankName, "KV-1");
}

TEST(Shop, BarsAreTheCharacteristicOverItsFullScale) {
    // T-34 at level 0: armour 300, speed 48, damage 140, reload 2.6, detection 70.
    const std::pair<const char*, float> bars[] = {{"armorInd", 300.0f / 650},
                                                  {"speedInd", 48.0f / 70},
                                                  {"damageInd", 140.0f / 320},
                                                  {"reloadInd", 2.6f / 3.5f},
                                                  {"detectRadiusInd", 70.0f / 140}};
    MenuRig rig;
    // 3.7 on a scale of 3.5 would fill 1.057 of the bar, so the fill has to be held at 1.
    rig.Record().GetTankByName("KV-1")->tankStats.reload = 3.7f;  // past the scale
    OpenShop(rig);
    for (const auto& [bar, fill] : bars) EXPECT_NEAR(rig.Fill(std::string("ShopBlock:T-34/") + bar), fill, 1e-5f) << bar;
    EXPECT_FLOAT_EQ(rig.Fill("ShopBlock:KV-1/reloadInd"), 1.0f);
}

// Drives SelectTankMenu by hand on a bare engine, with plain objects as pages and buttons, so no
// menu scene, record or save takes part.
TEST(Shop, PagingStopsAtTheFirstAndLastPage) {
    af::Engine engine;
    af::Object* root = engine.CreateObject("shop");
    root->SetActive(false);
    auto* menu = root->AddComponent<SelectTankMenu>();
    for (int i = 0; i < 3; ++i) {
        menu->trains.push_back(engine.CreateObject("page" + std::to_string(i), root));
        menu->trains.back()->SetActive(i == 0);
    }
    menu->next_button = engine.CreateObject("next", root)->AddComponent<af::ButtonWidget>();
    menu->prev_button = engine.CreateObject("prev", root)->AddComponent<af::ButtonWidget>();
    menu->prev_button->interactable = false;
    auto shown = [&] {
        std::string pages;
        // One digit a page, so "010" is the second page. It reads the page's own flag, which can
        // be on although the root above it is switched off.
        for (af::Object* page : menu->trains) pages += page->IsActiveSelf() ? "1" : "0";
        return pages;
    };
    // Calls the method directly, past the button's switched-off state, so the bound must hold in
    // PrevTrain itself.
    menu->PrevTrain();
    EXPECT_EQ(menu->selected_train, 0);
    EXPECT_EQ(shown(), "100");
    menu->NextTrain();
    EXPECT_EQ(shown(), "010");
    EXPECT_TRUE(menu->prev_button->interactable);
    EXPECT_TRUE(menu->next_button->interactable);
    // From page 1 the first call reaches page 2, and the other three must leave it there.
    for (int i = 0; i < 4; ++i) menu->NextTrain();
    EXPECT_EQ(menu->selected_train, 2);
    EXPECT_EQ(shown(), "001");
    EXPECT_FALSE(menu->next_button->interactable);
    // Two calls lead back to page 0, and two more must not take the index below it.
    for (int i = 0; i < 4; ++i) menu->PrevTrain();
    EXPECT_EQ(menu->selected_train, 0);
    EXPECT_EQ(shown(), "100");
    EXPECT_FALSE(menu->prev_button->interactable);
    EXPECT_TRUE(menu->next_button->interactable);
}
