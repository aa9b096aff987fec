// The reward wheel: its draws, its turning, what it pays and when, its popups and buttons, and
// the loader of its authored set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "RewardRig.h"
#include "game/rewards/RewardSpinScript.h"
#include "game/rewards/RewardSpinUIHandler.h"
#include "game/rewards/SpinWheel.h"
#include "platform/engine/Random.h"
#include "platform/ui/Label.h"

namespace {

using namespace rewardtest;
using namespace Vex::Plugins::RewardSpin;

// Equal minTime and maxTime fix the drawn duration, at 2 by default, so a test can work out the
// final angle and the stopping time. Each sector is given as its reward followed by its chance.
SpinWheelData Wheel(std::vector<RewardItem> sectors, bool useChances = true, int speed = 3, int minTime = 2,
                    int maxTime = 2) {
    SpinWheelData data;
    data.setup.rewardsList = std::move(sectors);
    data.setup.useChances = useChances;
    data.setup.speed = speed;
    data.setup.spinDurationMin = minTime;
    data.setup.spinDurationMax = maxTime;
    data.animationCurve = AnimationCurve::Linear(0, 1);
    data.formatTitle = {"JACKPOT {0}", "WON {0}"};
    data.delayCheck = 0.1f;
    return data;
}

// Plays one frame after building the wheel and only then looks up the handler and the wheel. The
// three pointers belong to the panel under the canvas, so they must not be used once the canvas is
// destroyed.
struct WheelRig : RewardRig {
    explicit WheelRig(const SpinWheelData& data) : RewardRig(true) {  // development build: ads complete at once
        script = BuildRewardSpin(engine, canvas, data);
        Frame();
        ui = RewardSpinUIHandler::instance(engine);
        wheel = SpinWheel::instance(engine);
    }
    void Open() {
        ui->InitSpin();
        Frame();
    }
    // The cap of 5000 frames, 100 s of engine time, ends the loop if the wheel never stops. The
    // result is 0 when it is not turning to begin with.
    int FramesUntilStopped() {
        int frames = 0;
        while (wheel->spinning && frames < 5000) {
            Frame();
            ++frames;
        }
        return frames;
    }
    RewardSpinScript* script = nullptr;
    RewardSpinUIHandler* ui = nullptr;
    SpinWheel* wheel = nullptr;
};

// Each expected share is the weight over the sum of weights: 1, 0, 3 add up to 4 and give 0.25, 0
// and 0.75.
TEST(RewardSpinDraw, WeightsAgainstCountsOverManyDraws) {
    struct Case {
        const char* what;
        std::vector<int> weights;
        bool useChances;
        std::vector<double> shares;  // expected share of the draws per sector
    };
    // Without useChances the weights are ignored, so eight zeros still give 1/8 each. With it, a
    // list whose weights are all 0 yields sector 0 on every draw.
    const Case cases[] = {
        {"1, 0, 3", {1, 0, 3}, true, {0.25, 0, 0.75}},
        {"equal pair", {5, 5}, true, {0.5, 0.5}},
        {"zero at the ends", {0, 2, 0}, true, {0, 1, 0}},
        {"uniform over 8", {0, 0, 0, 0, 0, 0, 0, 0}, false, {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125}},
        {"all weights 0 (guarded)", {0, 0, 0}, true, {1, 0, 0}},
        {"one sector", {7}, true, {1}},
    };
    constexpr int draws = 40000;
    for (const Case& c : cases) {
        SpinWheelSetup setup;
        for (int w : c.weights) setup.rewardsList.push_back({10, w});
        setup.useChances = c.useChances;
        // A fresh generator with a fixed seed for each case keeps the counts repeatable and
        // independent of the order of the cases.
        af::Random random(12345);
        std::vector<int> counts(c.weights.size(), 0);
        for (int i = 0; i < draws; ++i) {
            const int item = setup.GetRandItem(random);
            // These must be ASSERTs: they leave the test before a bad item is used as an index
            // into counts.
            ASSERT_GE(item, 0) << c.what;
            ASSERT_LT(item, static_cast<int>(counts.size())) << c.what;
            counts[static_cast<size_t>(item)]++;
        }
        for (size_t i = 0; i < counts.size(); ++i) {
            const double share = static_cast<double>(counts[i]) / draws;
            // A zero share is compared exactly, because the tolerance of 0.012 would let up to 480
            // of the 40000 draws through. For the other shares it is wide: the standard deviation
            // is at most 0.0025, reached at a share of 0.5.
            if (c.shares[i] == 0) EXPECT_EQ(counts[i], 0) << c.what << " sector " << i;
            else EXPECT_NEAR(share, c.shares[i], 0.012) << c.what << " sector " << i;
        }
    }
    // An empty list still draws item 0, although no such sector exists, so GetReward has to cope
    // with any index there and gives 0.
    SpinWheelSetup empty;
    af::Random random(1);
    EXPECT_EQ(empty.GetRandItem(random), 0);
    EXPECT_EQ(empty.GetReward(3), 0);
}

TEST(RewardSpinDraw, RewardsClampTheirIndexAndWeightsSum) {
    SpinWheelSetup setup;
    setup.rewardsList = {{10, 1}, {0, 0}, {30, 3}};
    EXPECT_EQ(setup.GetTotalChanceSum(), 4);
    // An index below the list reads the first reward, 10, and one beyond its end the last, 30. The
    // 0 at index 1 is that sector's own reward.
    EXPECT_EQ(setup.GetReward(-1), 10);
    EXPECT_EQ(setup.GetReward(1), 0);
    EXPECT_EQ(setup.GetReward(7), 30);
}

// The final angle does not depend on where the wheel started: item 3 ends at 2160 + 135 = 2295
// from 0, 100 or 359 degrees alike.
TEST(RewardSpin, TheWheelStopsWithTheDrawnSectorUnderThePointer) {
    for (float startAngle : {0.0f, 100.0f, 359.0f}) {
        WheelRig rig(Wheel(std::vector<RewardItem>(8, {10, 1}), false));
        rig.Open();
        EXPECT_EQ(rig.wheel->anglePerItem, 45);
        rig.wheel->SetRotation(startAngle);
        rig.wheel->StartSpin();
        ASSERT_TRUE(rig.wheel->spinning);
        const int item = rig.wheel->itemNumber;
        EXPECT_EQ(rig.wheel->randomTime, 2);
        rig.Frames(250);  // half of the 10 s: still turning, past the start
        EXPECT_TRUE(rig.wheel->spinning);
        const int frames = rig.FramesUntilStopped();
        // The remaining 250 frames are the other 5 s; the slack of two frames is 0.04 s.
        EXPECT_NEAR(frames, 250, 2);
        // Six whole turns (speed 3 x time 2) plus the sector's angle, exactly.
        EXPECT_EQ(rig.wheel->Rotation(), 2160.0f + 45.0f * static_cast<float>(item)) << startAngle;
        // 2160 is a multiple of 360, so the remainder is the sector's own angle, from 0 to 315.
        // Whole numbers of this size are exact in a float, which allows the strict comparison.
        EXPECT_EQ(std::fmod(rig.wheel->Rotation(), 360.0f), 45.0f * static_cast<float>(item));
        EXPECT_EQ(rig.script->itemNumber, item);
    }
}

// 360 / 7 is about 51.43 and the fraction is dropped, so seven sectors span 357 degrees.
TEST(RewardSpin, AnglePerItemIsAWholeNumberOfDegrees) {
    WheelRig rig(Wheel(std::vector<RewardItem>(7, {10, 1})));
    rig.Open();
    EXPECT_EQ(rig.wheel->anglePerItem, 51);
}

TEST(RewardSpin, TheRewardIsPaidAndSavedWhenDrawnSoLeavingMidSpinLosesNothing) {
    WheelRig rig(Wheel({{250, 1}}));
    rig.Open();
    rig.wheel->StartSpin();
    // Checked with no frame played since StartSpin, which shows that the payment and the save both
    // happen inside that call. The single sector makes the draw certain.
    EXPECT_EQ(rig.Gold(), 250);
    EXPECT_EQ(rig.SavedGold(), 250);
    rig.Frames(20);
    EXPECT_FALSE(rig.ui->popupWin->IsActiveSelf());  // shown only when the wheel stops
    rig.engine.Destroy(rig.canvas);                 // the player leaves the menu mid-spin
    // 600 frames are 12 s, longer than the 10 s spin, so a second payment at the time the wheel
    // would have stopped would show up here. From here on only the record and the file are read,
    // as the panel's objects are gone.
    rig.Frames(600);
    EXPECT_EQ(rig.Gold(), 250);
    EXPECT_EQ(rig.SavedGold(), 250);
}

TEST(RewardSpin, ResultPopupsAndTitles) {
    struct Case {
        std::vector<RewardItem> sectors;
        bool win;
        const char* title;
        int gold;
    };
    // A chance of 1 against 0 forces the drawn sector in each case, so the popup and the title can
    // be stated in advance.
    const Case cases[] = {
        {{{500, 1}, {20, 0}}, true, "JACKPOT 500", 500},  // sector 0 uses the first format
        {{{500, 0}, {20, 1}}, true, "WON 20", 20},        // any other sector the second
        {{{500, 0}, {0, 1}}, false, "", 0},               // a losing sector
    };
    for (const Case& c : cases) {
        // A new rig for each case starts again without gold, so the totals below are this spin's
        // reward alone.
        WheelRig rig(Wheel(c.sectors));
        rig.Open();
        rig.Click("RewardSpin/RewardSpinPanel/Window/OnClickSpin");  // the advertisement completes at once
        ASSERT_TRUE(rig.wheel->spinning);
        rig.FramesUntilStopped();
        EXPECT_EQ(rig.ui->popupWin->IsActiveSelf(), c.win);
        EXPECT_EQ(rig.ui->popupLose->IsActiveSelf(), !c.win);
        if (c.win) {
            EXPECT_EQ(rig.ui->textTitle->Text(), c.title);
            EXPECT_EQ(rig.ui->textCount->Text(), std::to_string(c.gold));
        }
        EXPECT_EQ(rig.Gold(), static_cast<float>(c.gold));
        EXPECT_EQ(rig.SavedGold(), static_cast<float>(c.gold));  // written even for nothing
        EXPECT_EQ(rig.prefs->GetInt("money", 0), 0);              // the wheel leaves "money" alone

        // Close: the popup first, then the panel.
        ASSERT_TRUE(rig.Click("RewardSpin/RewardSpinPanel/Window/OnCloseClick"));
        EXPECT_FALSE(rig.ui->popupWin->IsActiveSelf() || rig.ui->popupLose->IsActiveSelf());
        EXPECT_TRUE(rig.ui->panel->IsActiveSelf());
        rig.Click("RewardSpin/RewardSpinPanel/Window/OnCloseClick");
        EXPECT_FALSE(rig.ui->panel->IsActiveSelf());
    }
}

// Every reward here is above 0, so a second payment would change the gold even if the same sector
// and duration were drawn again.
TEST(RewardSpin, ASecondTapDuringASpinIsIgnored) {
    WheelRig rig(Wheel({{10, 1}, {20, 1}, {30, 1}}, true, 3, 1, 4));
    rig.Open();
    rig.wheel->StartSpin();
    const int item = rig.wheel->itemNumber, time = rig.wheel->randomTime;
    const float gold = rig.Gold();
    rig.Frames(10);
    rig.wheel->StartSpin();
    EXPECT_EQ(rig.wheel->itemNumber, item);
    EXPECT_EQ(rig.wheel->randomTime, time);
    EXPECT_EQ(rig.Gold(), gold);
}

TEST(RewardSpin, ButtonsWaitForARewardedAdvertisementAndAnUnwatchedOneSpinsNothing) {
    RewardRig rig(false, false);  // a release build, and no advertisement loads yet
    af::Engine* engine = &rig.engine;
    RewardSpinScript* script = BuildRewardSpin(rig.engine, rig.canvas, Wheel({{40, 1}}));
    // Ten frames are 0.2 s, long enough for the 0.1 s availability check to have run with no
    // advertisement loaded.
    rig.Frames(10);
    auto* ui = RewardSpinUIHandler::instance(*engine);
    EXPECT_FALSE(rig.Visible("RewardSpin/InitSpin"));
    EXPECT_FALSE(ui->spinBtn->interactable);

    rig.ads->loadSucceeds = true;
    rig.Frames(250);  // the gateway reloads after 2 s; the wheel checks every 0.1 s
    ASSERT_TRUE(VexAdsManager::IsAvailableRewarded(*engine));
    EXPECT_TRUE(rig.Visible("RewardSpin/InitSpin"));

    ASSERT_TRUE(rig.Click("RewardSpin/InitSpin"));
    // The spin button follows the periodic availability check, so a few frames must pass before it
    // is read; 20 frames are 0.4 s.
    rig.Frames(20);
    EXPECT_TRUE(ui->panel->IsActiveSelf());
    EXPECT_TRUE(ui->spinBtn->interactable);

    // The outcome must be set before the click, because the advertisement ends within it: the
    // checks that follow play no frame.
    rig.ads->nextOutcome = af::ScriptedAdsProvider::Outcome::ClosedEarly;
    ASSERT_TRUE(rig.Click("RewardSpin/RewardSpinPanel/Window/OnClickSpin"));
    EXPECT_FALSE(SpinWheel::instance(*engine)->spinning);
    EXPECT_EQ(rig.Gold(), 0);
    EXPECT_TRUE(ui->panel->IsActiveSelf());
    // The single sector is item 0 with or without a draw, so it is the gold and the spinning flag
    // above that tell the two apart.
    EXPECT_EQ(script->itemNumber, 0);

    // The advertisement just shown is used up; 5 s leave the gateway time to load the next one.
    rig.Frames(250);
    rig.ads->nextOutcome = af::ScriptedAdsProvider::Outcome::Completed;
    ASSERT_TRUE(ui->spinBtn->interactable);
    ASSERT_TRUE(rig.Click("RewardSpin/RewardSpinPanel/Window/OnClickSpin"));
    EXPECT_TRUE(SpinWheel::instance(*engine)->spinning);
    EXPECT_EQ(rig.Gold(), 40);
    EXPECT_FALSE(ui->spinBtn->interactable);  // until the next advertisement is seen
}

TEST(RewardSpin, TheAuthoredWheelLoadsAndBadOnesNameTheFileAndKey) {
    const SpinWheelData authored =
        SpinWheelData::Load(std::filesystem::path(ARMORFALL_TEST_ASSETS) / SpinWheelSetup::FileName);
    EXPECT_EQ(authored.setup.rewardsList.size(), 8u);
    EXPECT_GT(authored.setup.GetTotalChanceSum(), 0);

    af::test::ScratchFolder folder;
    // The tail of a JSON object, with no opening brace: each case that uses it puts its own
    // rewardsList in front and adds the closing brace.
    const std::string good = R"("useChances": true, "speed": 3, "spinDurationMin": 1, "spinDurationMax": 3,
        "useRandom": false, "animationCurve": [{"time": 0, "value": 0}, {"time": 1, "value": 1}],
        "formatTitle": ["a {0}", "b {0}"])";
    // The message is a fragment that must occur somewhere in the exception's text, not the whole
    // of it.
    struct Case {
        std::string json;
        const char* message;
    };
    // Among the rules broken here: some chance must be above 0, unknown keys are refused,
    // useRandom calls for animationCurves, and key times must not go back, so 0.2 after 0.5 is
    // reported at index 1. The last case cuts the shared tail at formatTitle and adds a list with
    // one entry.
    const Case cases[] = {
        {R"({"rewardsList": [{"count": 5, "chance": 0}, {"count": 0, "chance": 0}], )" + good + "}",
         "spin-wheel.json.rewardsList: at least one sector with a chance above 0"},
        {R"({"rewardsList": [], )" + good + "}", "spin-wheel.json.rewardsList"},
        {R"({"rewardsList": [{"count": -5, "chance": 1}], )" + good + "}", "rewardsList[0].count"},
        {R"({"rewardsList": [{"count": 5, "chance": 1, "colour": 2}], )" + good + "}", "colour"},
        {R"({"spinDurationMax": 0, "rewardsList": [{"count": 5, "chance": 1}], "useChances": true, "speed": 3,
            "spinDurationMin": 2, "useRandom": false, "animationCurve": [{"time": 0, "value": 0}],
            "formatTitle": ["a", "b"]})", "spinDurationMax"},
        {R"({"rewardsList": [{"count": 5, "chance": 1}], "useChances": true, "speed": 3, "spinDurationMin": 2,
            "spinDurationMax": 1, "useRandom": false, "animationCurve": [{"time": 0, "value": 0}],
            "formatTitle": ["a", "b"]})", "spin-wheel.json.spinDurationMax: at least spinDurationMin"},
        {R"({"rewardsList": [{"count": 5, "chance": 1}], "useChances": true, "speed": 3, "spinDurationMin": 1,
            "spinDurationMax": 3, "useRandom": true, "animationCurve": [{"time": 0, "value": 0}],
            "formatTitle": ["a", "b"]})", "spin-wheel.json.animationCurves"},
        {R"({"rewardsList": [{"count": 5, "chance": 1}], "useChances": true, "speed": 3, "spinDurationMin": 1,
            "spinDurationMax": 3, "useRandom": false,
            "animationCurve": [{"time": 0.5, "value": 0}, {"time": 0.2, "value": 1}],
            "formatTitle": ["a", "b"]})", "animationCurve[1].time"},
        {R"({"rewardsList": [{"count": 5, "chance": 1}], )" + good.substr(0, good.find("\"formatTitle\"")) +
             R"("formatTitle": ["only one"]})", "spin-wheel.json.formatTitle: two title formats"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Load opens the file. Truncating removes what the previous case wrote.
        std::ofstream(folder / "spin-wheel.json", std::ios::trunc) << c.json;
        try {
            SpinWheelData::Load(folder / "spin-wheel.json");
            ADD_FAILURE() << c.json;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(AnimationCurve, HermiteSegmentsThroughTheKeysHeldFlatOutside) {
    // A key is time, value, slope on arrival and slope on leaving, so this curve leaves 0 at a
    // slope of 2.5 and reaches 1 flat. Halfway, the end values contribute 0.5 and the slope 2.5 x
    // 0.125 = 0.3125.
    const AnimationCurve easeOut({{0, 0, 0, 2.5f}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(easeOut.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(easeOut.Evaluate(1), 1);
    EXPECT_FLOAT_EQ(easeOut.Evaluate(0.5f), 0.8125f);  // 2.5 s - 2 s^2 + 0.5 s^3 at s = 0.5
    EXPECT_FLOAT_EQ(easeOut.Evaluate(-3), 0);
    EXPECT_FLOAT_EQ(easeOut.Evaluate(7), 1);
    // A quarter of the way from 1.6 down to 0.6 is 1.6 - 0.25 = 1.35.
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(1.6f, 0.6f).Evaluate(0.25f), 1.35f);
    // A curve without keys evaluates to 0.
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
}

} // namespace
