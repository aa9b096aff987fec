// The earn button through the ads gateway and our own advertisements: a development build pays
// at once; otherwise 30 gold for an advertisement watched to the end, one request per tap, and
// the button free again after one that was closed early or could not be shown.
#include "game/ads/VexAdsManager.h"
#include "game/menu/EarnButton.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "tests/menu/MenuRig.h"

namespace {

void OpenPreparation(MenuRig& rig) {
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    rig.Frames(30);  // a second: the gateway has a rewarded advertisement loaded
}

af::HouseAdsProvider& House(MenuRig& rig) {
    return dynamic_cast<af::HouseAdsProvider&>(rig.Engine().RequireService<af::AdsService>().Provider());
}

void RunSeconds(MenuRig& rig, double seconds) { rig.Frames(static_cast<int>(seconds / app::ScriptedFrameTime) + 1); }

} // namespace

TEST(EarnButton, ADevelopmentBuildCanAlwaysBeTappedAndPaysAtOnce) {
    MenuRig rig([](app::GameRuntime& r) { r.Engine().app.isDevelopmentBuild = true; });
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    rig.Frames();
    EXPECT_TRUE(rig.Get<af::ButtonWidget>("earnMoneyButton").interactable);
    ASSERT_TRUE(rig.Tap("earnMoneyButton"));
    EXPECT_FLOAT_EQ(rig.Record().gold, 30);
    EXPECT_EQ(rig.Text("prepare/gold"), "30");
    EXPECT_FLOAT_EQ(rig.SavedNow().Gold, 30);
    ASSERT_TRUE(rig.Tap("earnMoneyButton"));
    EXPECT_FLOAT_EQ(rig.Record().gold, 60);
}

TEST(EarnButton, AnAdvertisementWatchedToTheEndPaysThirtyAndTwoQuickTapsAskForOne) {
    MenuRig rig;
    OpenPreparation(rig);
    int displayed = 0;
    rig.Engine().RequireService<af::AdsService>().Events(af::AdFormat::Rewarded).displayed.Add(
        [&](const std::string&) { ++displayed; });
    ASSERT_TRUE(rig.Get<af::ButtonWidget>("earnMoneyButton").interactable);
    rig.Get<af::ButtonWidget>("earnMoneyButton").Click();
    rig.Get<af::ButtonWidget>("earnMoneyButton").Click();
    EXPECT_EQ(displayed, 1);
    EXPECT_TRUE(rig.Get<EarnButton>("earnMoneyButton").block);
    RunSeconds(rig, House(rig).showDuration + 0.5);
    EXPECT_EQ(House(rig).Card(), nullptr);
    EXPECT_FLOAT_EQ(rig.Record().gold, 30);
    EXPECT_FALSE(rig.Get<EarnButton>("earnMoneyButton").block);
    EXPECT_FLOAT_EQ(rig.SavedNow().Gold, 30);
}

TEST(EarnButton, AnAdvertisementClosedEarlyPaysNothingAndTheButtonWorksAgain) {
    MenuRig rig;
    OpenPreparation(rig);
    ASSERT_TRUE(rig.Tap("earnMoneyButton"));
    ASSERT_NE(House(rig).Card(), nullptr);
    RunSeconds(rig, House(rig).closableAfter + 0.2);
    House(rig).Close();
    rig.Frames();
    EXPECT_EQ(House(rig).Card(), nullptr);
    EXPECT_FLOAT_EQ(rig.Record().gold, 0);
    EXPECT_FALSE(rig.Get<EarnButton>("earnMoneyButton").block);
    RunSeconds(rig, 3);  // the gateway loads the next one
    ASSERT_TRUE(rig.Tap("earnMoneyButton"));
    EXPECT_NE(House(rig).Card(), nullptr) << "a tap asks for a new advertisement";
}

TEST(EarnButton, AnAdvertisementThatCannotBeShownFreesTheButton) {
    MenuRig rig;
    OpenPreparation(rig);
    // Another advertisement is on the screen: the rewarded one fails to display.
    VexAdsManager::Instance(rig.Engine())->ShowInterstitial();
    ASSERT_NE(House(rig).Card(), nullptr);
    rig.Get<af::ButtonWidget>("earnMoneyButton").Click();
    EXPECT_FALSE(rig.Get<EarnButton>("earnMoneyButton").block);
    EXPECT_FLOAT_EQ(rig.Record().gold, 0);
}
