#include <gtest/gtest.h>

#include <memory>

#include "AdsTestRig.h"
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
    HouseRig rig;
    rig.Frames(40);  // loads are ready after 0.5 s
    ASSERT_TRUE(VexAdsManager::IsAvailableRewarded(rig.engine));

    int paid = 0, unpaid = 0;
    rig.manager->ShowRewarded([&] { ++paid; }, [&] { ++unpaid; });
    ASSERT_NE(rig.provider->Card(), nullptr);
    EXPECT_EQ(rig.engine.time.timeScale, 0.0f);
    rig.Frames(1);
    Button(rig.provider->Card(), "CloseButton")->Click();  // too early: the button does nothing yet
    EXPECT_NE(rig.provider->Card(), nullptr);
    rig.Frames(110);  // 2.2 s: closable, not yet watched
    Button(rig.provider->Card(), "CloseButton")->Click();
    EXPECT_EQ(rig.provider->Card(), nullptr);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(unpaid, 1);
    EXPECT_EQ(rig.engine.time.timeScale, 1.0f);

    rig.Frames(150);  // reloaded
    rig.manager->ShowRewarded([&] { ++paid; }, [&] { ++unpaid; });
    rig.Frames(260);  // runs its 5 s and closes itself
    EXPECT_EQ(rig.provider->Card(), nullptr);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(unpaid, 1);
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
        HouseRig rig;
        rig.Frames(40);
        rig.audio->SetVolume(0.6f);
        ASSERT_TRUE(VexAdsManager::IsAvailableInterstitial(rig.engine));

        rig.manager->ShowInterstitial();
        ASSERT_NE(rig.provider->Card(), nullptr);
        rig.Frames(50);
        EXPECT_EQ(rig.audio->Volume(), 0.0f) << "the game is silent under the advertisement";
        if (c.setWhileShowing >= 0) rig.audio->SetVolume(c.setWhileShowing);
        rig.Frames(260);  // the card runs out and closes itself
        EXPECT_EQ(rig.provider->Card(), nullptr);
        EXPECT_FLOAT_EQ(rig.audio->Volume(), c.after);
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
