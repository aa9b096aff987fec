/*
 * Drives VexAdsManager against a scripted provider and checks which handlers run and what happens
 * to the game's time scale and volume. Most tests build an AdsRig, whose constructor runs the
 * first frame and leaves one advertisement of each kind ready. They then script the provider
 * through nextOutcome or loadSucceeds and call a Show method. Handlers are counted straight after
 * that call, with no frame in between; frames are run where a reload, a retry or an object's
 * removal needs time to pass.
 */
#include <gtest/gtest.h>

#include "AdsTestRig.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"

using Outcome = af::ScriptedAdsProvider::Outcome;

namespace {
// Counters rather than flags, so a handler that runs twice fails the test too.
struct Counts {
    int completed = 0, uncompleted = 0, clicked = 0;
};
} // namespace

TEST(AdsManager, RewardedOutcomesRunExactlyOneHandlerAndRestoreTheGame) {
    struct Case {
        Outcome outcome;
        int completed, uncompleted, clicked;
    };
    // The numbers are the expected calls of each handler. A click adds to completion instead of
    // replacing it (1, 0, 1), and a display failure calls none of the three.
    const Case cases[] = {
        {Outcome::Completed, 1, 0, 0},
        {Outcome::ClosedEarly, 0, 1, 0},
        {Outcome::RewardAfterClose, 0, 1, 0},  // closed first: the late reward pays nothing
        {Outcome::FailedToDisplay, 0, 0, 0},
        {Outcome::Clicked, 1, 0, 1},
    };
    for (const auto& c : cases) {
        // A new rig for each row, since a show uses up the loaded advertisement and may leave
        // handlers in the slots.
        AdsRig rig;
        ASSERT_TRUE(VexAdsManager::IsAvailableRewarded(rig.engine));
        rig.provider->nextOutcome = c.outcome;
        Counts n;
        VexAdsManager::Instance(rig.engine)->ShowRewarded([&] { ++n.completed; }, [&] { ++n.uncompleted; },
                                                [&] { ++n.clicked; });
        EXPECT_EQ(n.completed, c.completed) << static_cast<int>(c.outcome);
        EXPECT_EQ(n.uncompleted, c.uncompleted) << static_cast<int>(c.outcome);
        EXPECT_EQ(n.clicked, c.clicked) << static_cast<int>(c.outcome);
        EXPECT_EQ(rig.engine.time.timeScale, 1.0f) << static_cast<int>(c.outcome);
        EXPECT_EQ(rig.audio->Volume(), 1.0f) << static_cast<int>(c.outcome);
        // A display failure keeps the slots until the next request replaces them.
        EXPECT_EQ(rig.manager->rewardComplited.Empty(), c.outcome != Outcome::FailedToDisplay);
    }
}

TEST(AdsManager, AnAdvertisementOverAFrozenScreenLeavesItFrozen) {
    AdsRig rig;
    rig.engine.time.timeScale = 0;  // the win popup froze the battle
    // Neither 0 nor 0.4 is the usual 1, so a manager that reset to 1 instead of restoring the
    // earlier values would fail here.
    rig.audio->SetVolume(0.4f);
    int paid = 0;
    rig.manager->ShowRewarded([&] { ++paid; });
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(rig.engine.time.timeScale, 0.0f) << "closing the video must not restart the battle";
    EXPECT_FLOAT_EQ(rig.audio->Volume(), 0.4f);

    rig.engine.time.timeScale = 1;
    rig.provider->nextOutcome = Outcome::FailedToDisplay;
    // 200 frames of 0.02 s make 4 s, well past the reload.
    rig.Frames(200);  // the reload comes 2 s after the first outcome
    rig.manager->ShowInterstitial();
    EXPECT_EQ(rig.engine.time.timeScale, 1.0f);
}

TEST(AdsManager, NothingReadyFailsRewardedAtOnceAndDropsInterstitialsThenRetries) {
    AdsRig rig;
    // The rig's own loads have already succeeded, so the two shows below still find something to
    // spend; what fails from here on is the reloading.
    rig.provider->loadSucceeds = false;
    // Spend the ready ones.
    rig.manager->ShowRewarded({});
    rig.manager->ShowInterstitial({});
    ASSERT_FALSE(VexAdsManager::IsAvailableRewarded(rig.engine));
    ASSERT_FALSE(VexAdsManager::IsAvailableInterstitial(rig.engine));

    Counts n;
    rig.manager->ShowRewarded([&] { ++n.completed; }, [&] { ++n.uncompleted; });
    EXPECT_EQ(n.completed, 0);
    EXPECT_EQ(n.uncompleted, 1);
    int interstitialDone = 0;
    rig.manager->ShowInterstitial([&] { ++interstitialDone; });
    EXPECT_EQ(interstitialDone, 0);
    // The dropped request must not stay in its slot, or its handler could run after some later
    // advertisement.
    EXPECT_TRUE(rig.manager->interstitialCompleted.Empty());

    // Failed loads retry every 2 s of real time, even with the game frozen.
    rig.engine.time.timeScale = 0;
    int loadsBefore = rig.provider->loads;
    // 50 frames of 0.02 s are one second, so this runs 7 s, enough for at least three retry
    // periods. The check is a lower bound because the count depends on where in a period the
    // window starts.
    rig.Frames(50 * 7);
    EXPECT_GE(rig.provider->loads - loadsBefore, 4);
    rig.provider->loadSucceeds = true;
    // 3 s is longer than one retry period, so a retry falls inside it wherever the timer stands.
    rig.Frames(50 * 3);
    EXPECT_TRUE(VexAdsManager::IsAvailableRewarded(rig.engine));
    EXPECT_TRUE(VexAdsManager::IsAvailableInterstitial(rig.engine));
}

TEST(AdsManager, DevelopmentBuildShowsThePlaceholderAndSucceedsAtOnce) {
    AdsRig rig(true);
    int done = 0;
    rig.manager->ShowRewarded([&] { ++done; });
    // Counted before the placeholder is clicked away: the reward does not wait for the canvas to
    // close.
    EXPECT_EQ(done, 1);
    ASSERT_NE(rig.manager->adCanvasGO, nullptr);
    EXPECT_TRUE(rig.manager->adCanvasGO->IsActive());
    EXPECT_EQ(rig.manager->fakeAdevertText->Text(), "Rewarded Video Ads");
    // The provider is never asked to show anything in a development build.
    EXPECT_EQ(rig.provider->shows, 0);
    ASSERT_TRUE(rig.manager->fakeAdevertButton->Click());
    EXPECT_FALSE(rig.manager->adCanvasGO->IsActive());

    rig.manager->ShowInterstitial([&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(rig.manager->fakeAdevertText->Text(), "Interstitial Ads");
}

TEST(AdsManager, ASecondManagerRemovesItselfAndTheFirstKeepsServing) {
    AdsRig rig;
    VexAdsManager* first = VexAdsManager::Instance(rig.engine);
    VexAdsManager::Create(rig.engine, "r", "i", "b");
    // The extra manager is gone only after a frame, so the checks come after it.
    rig.Frames(1);
    EXPECT_EQ(VexAdsManager::Instance(rig.engine), first);
    EXPECT_EQ(rig.engine.FindAll<VexAdsManager>().size(), 1u);
    int done = 0;
    first->ShowRewarded([&] { ++done; });
    EXPECT_EQ(done, 1);
}

TEST(AdsManager, AMalformedKeyTurnsAdvertisingOffWithoutShowingTheKey) {
    af::Engine engine;
    // Built by hand because AdsRig sets an 86-character key that the service accepts.
    af::AdsService& service = engine.AddService<af::AdsService>(std::make_unique<af::ScriptedAdsProvider>());
    const std::string key = "secret-key-that-is-too-short";
    service.SetSdkKey(key);
    // Has to exist before the frame that tries to initialise the SDK, or the message would be
    // missed.
    af::LogCapture log;
    VexAdsManager::Create(engine, "r", "i", "b");
    engine.Frame(0.02);
    EXPECT_FALSE(service.IsInitialized());
    EXPECT_FALSE(VexAdsManager::IsAvailableRewarded(engine));
    EXPECT_TRUE(log.Contains("SDK key"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find(key), std::string::npos) << line;
}
