#include <gtest/gtest.h>

#include <memory>

#include "game/ads/VexAdsManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/UiRoot.h"

namespace {
af::ButtonWidget* Button(af::Object* card, const char* name) {
    for (af::ButtonWidget* b : card->GetComponentsInChildren<af::ButtonWidget>())
        if (b->GetObject().Name() == name) return b;
    return nullptr;
}
} // namespace

TEST(HouseAds, ARewardedCardPaysOnlyWhenWatchedToTheEnd) {
    af::Engine engine;
    auto owned = std::make_unique<af::HouseAdsProvider>(engine);
    af::HouseAdsProvider* house = owned.get();
    af::AdsService& service = engine.AddService<af::AdsService>(std::move(owned));
    service.SetSdkKey(std::string(86, 'a'));
    engine.CreateObject("Hud")->AddComponent<af::UiRoot>();
    VexAdsManager* ads = VexAdsManager::Create(engine, "r", "i", "b");
    for (int i = 0; i < 40; ++i) engine.Frame(0.02);  // loads are ready after 0.5 s
    ASSERT_TRUE(VexAdsManager::IsAvailableRewarded(engine));

    int paid = 0, unpaid = 0;
    ads->ShowRewarded([&] { ++paid; }, [&] { ++unpaid; });
    ASSERT_NE(house->Card(), nullptr);
    EXPECT_EQ(engine.time.timeScale, 0.0f);
    engine.Frame(0.02);
    Button(house->Card(), "CloseButton")->Click();  // too early: the button does nothing yet
    EXPECT_NE(house->Card(), nullptr);
    for (int i = 0; i < 110; ++i) engine.Frame(0.02);  // 2.2 s: closable, not yet watched
    Button(house->Card(), "CloseButton")->Click();
    EXPECT_EQ(house->Card(), nullptr);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(unpaid, 1);
    EXPECT_EQ(engine.time.timeScale, 1.0f);

    for (int i = 0; i < 150; ++i) engine.Frame(0.02);  // reloaded
    ads->ShowRewarded([&] { ++paid; }, [&] { ++unpaid; });
    for (int i = 0; i < 260; ++i) engine.Frame(0.02);  // runs its 5 s and closes itself
    EXPECT_EQ(house->Card(), nullptr);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(unpaid, 1);
}

TEST(RateUs, ForcedShowsAlwaysNormalOnlyUntilAnswered) {
    af::Engine engine;
    std::string opened;
    engine.app.urlOpener = [&](const std::string& u) { opened = u; return true; };
    af::RateUsPrompt prompt(engine);
    prompt.Show(false);
    ASSERT_TRUE(prompt.IsShowing());
    Button(prompt.Card(), "RateButton")->Click();
    EXPECT_EQ(opened, "market://details?id=com.armorfall.game");
    engine.Frame(0.02);
    EXPECT_FALSE(prompt.IsShowing());

    // Without a preference store the answer is not remembered: a normal request shows again.
    prompt.Show(false);
    EXPECT_TRUE(prompt.IsShowing());
    Button(prompt.Card(), "LaterButton")->Click();
    prompt.Show(true);
    EXPECT_TRUE(prompt.IsShowing());
    EXPECT_EQ(prompt.TimesShown(), 3);
}
