#include <gtest/gtest.h>

#include <memory>

#include "game/ads/VexAdsManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/audio/AudioSystem.h"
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
    af::AdsService service(std::move(owned));
    service.SetSdkKey(std::string(86, 'a'));
    engine.SetService(&service);
    engine.CreateObject("Hud")->AddComponent<af::UiRoot>();
    VexAdsManager* ads = VexAdsManager::Create(engine, "r", "i", "b");
    for (int i = 0; i < 40; ++i) engine.Frame(0.02);  // loads are ready after 0.5 s
    ASSERT_TRUE(VexAdsManager::IsAvailableRewarded());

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
    engine.SetService<af::AdsService>(nullptr);
}

// The engine's mixer is silent while a card is on screen and gets back the level that was in
// force; a level set while the card showed is the newer choice and stays.
TEST(HouseAds, ACardSilencesTheEnginesAudioAndRestoresItsLevel) {
    struct Case {
        const char* name;
        float setWhileShowing;  // < 0: nothing changes the level meanwhile
        float after;
    };
    for (const Case& c : {Case{"untouched", -1, 0.6f}, Case{"changed meanwhile", 0.3f, 0.3f}}) {
        SCOPED_TRACE(c.name);
        af::Engine engine;
        af::AudioSystem audio;
        engine.SetService(&audio);
        audio.SetVolume(0.6f);
        auto owned = std::make_unique<af::HouseAdsProvider>(engine);
        af::HouseAdsProvider* house = owned.get();
        af::AdsService service(std::move(owned));
        service.SetSdkKey(std::string(86, 'a'));
        engine.SetService(&service);
        engine.CreateObject("Hud")->AddComponent<af::UiRoot>();
        VexAdsManager* ads = VexAdsManager::Create(engine, "r", "i", "b");
        for (int i = 0; i < 40; ++i) engine.Frame(0.02);
        ASSERT_TRUE(VexAdsManager::IsAvailableInterstitial());

        ads->ShowInterstitial();
        ASSERT_NE(house->Card(), nullptr);
        for (int i = 0; i < 50; ++i) engine.Frame(0.02);
        EXPECT_EQ(audio.Volume(), 0.0f) << "the game is silent under the advertisement";
        if (c.setWhileShowing >= 0) audio.SetVolume(c.setWhileShowing);
        for (int i = 0; i < 260; ++i) engine.Frame(0.02);  // the card runs out and closes itself
        EXPECT_EQ(house->Card(), nullptr);
        EXPECT_FLOAT_EQ(audio.Volume(), c.after);
        engine.SetService<af::AdsService>(nullptr);
        engine.SetService<af::AudioSystem>(nullptr);
    }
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
