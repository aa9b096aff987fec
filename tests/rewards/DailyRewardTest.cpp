// The daily reward through its panel, as a player meets it: visits of the menu on chosen days,
// claims by closing the panel, and what the preferences and the save file hold afterwards.
#include <gtest/gtest.h>

#include <fstream>

#include "RewardRig.h"
#include "game/rewards/DailyRewardText.h"
#include "game/rewards/DailyRewardUIHandler.h"
#include "platform/engine/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using namespace rewardtest;
using Vex::Plugins::DailyReward::DailyRewardScript;
using Vex::Plugins::DailyReward::DailyRewardTable;
using Vex::Plugins::DailyReward::DailyRewardText;
using Vex::Plugins::DailyReward::DailyRewardUIHandler;

constexpr const char* Panel = "DailyReward/DailyRewardPanel";

// Reads the label on the named object. A missing object gives a text that fails the comparison
// readably instead of crashing; an object that exists must carry a Label.
std::string Shown(RewardRig& rig, const char* name) {
    af::Object* o = rig.Named(name);
    return o ? o->GetComponent<af::Label>()->Text() : "<missing>";
}

TEST(DailyReward, FirstStartOffersDayOneAndClosingThePanelPaysIt) {
    RewardRig rig;
    rig.VisitDaily();
    ASSERT_TRUE(rig.Visible(Panel));
    EXPECT_EQ(Shown(rig, "DailyCount"), "100");
    EXPECT_EQ(Shown(rig, "SubTitle"), "CONGRATULATIONS, TODAY YOU HAVE WON 100!");

    ASSERT_TRUE(rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick"));
    EXPECT_FALSE(rig.Visible(Panel));
    EXPECT_EQ(rig.Gold(), 100);
    EXPECT_EQ(rig.SavedGold(), 100);  // saved at once
    EXPECT_EQ(rig.PrefInt("money"), 100);
    EXPECT_EQ(rig.PrefText("CheckDailyReward"), "2026-03-10T00:00:00");  // ISO 8601, any locale
    // The stored count names the day to be paid next, not the one just paid: after day 1 it is 2.
    EXPECT_EQ(rig.PrefInt("CheckDailyRewardDays"), 2);
    EXPECT_EQ(rig.PrefInt("IsDailyRewardClaimed"), 1);

    rig.VisitDaily();  // the same day
    EXPECT_FALSE(rig.Visible(Panel));
    // Holds either when the button cannot be clicked or when the click leaves the panel closed.
    // What must not happen is a click that brings the panel up again.
    EXPECT_FALSE(rig.Click("DailyReward/OnClaimClick") && rig.Visible(Panel));
    EXPECT_EQ(rig.Gold(), 100);
}

// Plays one save through a series of visits, so each row depends on the state left by the rows
// before it. Rows have to stay in order of time, and a new row changes what the later ones should
// pay.
TEST(DailyReward, StreakOverVisitsOnChosenDays) {
    struct Visit {
        int day;          // days after the first visit
        bool shown;       // the panel opens
        int paid;         // gold paid by closing it (0: not shown)
        int storedCount;  // "CheckDailyRewardDays" afterwards
    };
    const Visit visits[] = {
        {0, true, 100, 2},  {1, true, 200, 3},  {1, false, 0, 3},  // claimed today already
        {2, true, 300, 4},  {3, true, 400, 5},  {4, true, 500, 6},  {5, true, 600, 7},
        {6, true, 700, 8},  // day 7: the stored count becomes 8 ...
        {7, true, 100, 2},  // ... which reads as day 1 on the eighth day
        {8, true, 200, 3},
        {10, true, 100, 2},  // a day missed: the streak starts again
        {11, true, 200, 3},
    };
    RewardRig rig;
    const DateTime first = At("2026-03-10T08:00:00");
    float gold = 0;
    for (const Visit& v : visits) {
        // The hour varies so that calendar days count, not spans of 24 hours. Day 2 is visited at
        // 10:00 and day 3 at 08:00, 22 hours later, and the streak still moves on.
        rig.now = first + std::chrono::days{v.day} + std::chrono::hours{v.day % 3};  // any hour of the day
        rig.VisitDaily();
        ASSERT_EQ(rig.Visible(Panel), v.shown) << "day " << v.day;
        if (v.shown) {
            EXPECT_EQ(Shown(rig, "DailyCount"), std::to_string(v.paid)) << "day " << v.day;
            rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick");
        }
        // A visit without the panel has paid 0, so the expected total stays as it was and the
        // checks below also prove that nothing was added.
        gold += static_cast<float>(v.paid);
        EXPECT_EQ(rig.Gold(), gold) << "day " << v.day;
        EXPECT_EQ(rig.PrefInt("CheckDailyRewardDays"), v.storedCount) << "day " << v.day;
    }
    // Over the whole table this comes to 3400: 2800 for the full week, 300 for days 7 and 8, and
    // 300 after the missed day.
    EXPECT_EQ(rig.PrefInt("money"), static_cast<int>(gold));
}

// Opening the panel must not advance or reset the streak; just the claim does. The second day is
// offered three times and paid once, giving 100 + 200.
TEST(DailyReward, ReopeningTheMenuBeforeClaimingKeepsTheStreak) {
    RewardRig rig;
    rig.VisitDaily();
    rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick");  // day 1
    rig.now += std::chrono::days{1};
    rig.VisitDaily();
    ASSERT_TRUE(rig.Visible(Panel));
    EXPECT_EQ(Shown(rig, "DailyCount"), "200");
    rig.VisitDaily();  // left without closing the panel, back the same day
    rig.VisitDaily();
    ASSERT_TRUE(rig.Visible(Panel));
    EXPECT_EQ(Shown(rig, "DailyCount"), "200");
    rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick");
    EXPECT_EQ(rig.Gold(), 300);
    EXPECT_EQ(rig.PrefInt("CheckDailyRewardDays"), 3);
}

// Calls the script directly, without the panel, to show that the guard against a second payment
// sits in ApplyReward and not in the panel being closed.
TEST(DailyReward, ClaimingTwiceInADayPaysOnce) {
    RewardRig rig;
    DailyRewardScript* script = rig.VisitDaily();
    EXPECT_TRUE(script->ApplyReward());
    EXPECT_FALSE(script->ApplyReward());
    rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick");  // the panel, still open, claims nothing more
    EXPECT_EQ(rig.Gold(), 100);
    EXPECT_EQ(rig.PrefInt("CheckDailyRewardDays"), 2);
}

// With a claim stored for 10 March the player returns on 9 March. Nothing is paid then, but when
// the clock reaches 10 March again the panel offers day 2, so the old claim no longer blocks that
// date.
TEST(DailyReward, AClockSetBackPaysNothingMoreAndTheStreakGoesOnAfterwards) {
    RewardRig rig;
    rig.VisitDaily();
    rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick");  // day 1 on 10 March
    rig.now -= std::chrono::days{1};                                     // the player sets the clock back
    // Two visits, because the first may change what is stored: the second has to find today
    // claimed as well.
    for (int i = 0; i < 2; ++i) {
        DailyRewardScript* script = rig.VisitDaily();
        EXPECT_FALSE(rig.Visible(Panel));
        EXPECT_FALSE(script->ApplyReward());
    }
    EXPECT_EQ(rig.Gold(), 100);
    rig.now += std::chrono::days{1};  // the next day of the clock as it now runs: the streak goes on
    rig.VisitDaily();
    ASSERT_TRUE(rig.Visible(Panel));
    EXPECT_EQ(Shown(rig, "DailyCount"), "200");
}

TEST(DailyReward, AClaimDatedFarAheadDoesNotStopTheRewardForYears) {
    // The clock was in 2099 when the player claimed, then put right.
    RewardRig rig;
    // Writes the state a claim in 2099 would have left, before the first visit reads it. The count
    // of 4 means that day 4 is due next, which is why 400 is offered one day later.
    rig.prefs->SetString("CheckDailyReward", "2099-01-01T00:00:00");
    rig.prefs->SetInt("CheckDailyRewardDays", 4);
    rig.prefs->SetInt("IsDailyRewardClaimed", 1);
    rig.VisitDaily();
    EXPECT_FALSE(rig.Visible(Panel));  // today counts as claimed
    rig.now += std::chrono::days{1};
    rig.VisitDaily();
    ASSERT_TRUE(rig.Visible(Panel));
    EXPECT_EQ(Shown(rig, "DailyCount"), "400");
}

// An unreadable date is not treated as a first start: no panel, no payment, and the stored text is
// left alone, with the preference's key named in the log.
TEST(DailyReward, AStoredDateThatCannotBeReadFailsEveryCheckAndStaysStored) {
    RewardRig rig;
    rig.prefs->SetString("CheckDailyReward", "Dienstag, 10. März");
    // The capture has to exist before the visit, since the visit is what logs the complaint.
    af::LogCapture log;
    DailyRewardScript* script = rig.VisitDaily();
    EXPECT_FALSE(rig.Visible(Panel));
    EXPECT_FALSE(script->ApplyReward());
    EXPECT_EQ(rig.Gold(), 0);
    EXPECT_EQ(rig.PrefText("CheckDailyReward"), "Dienstag, 10. März");
    EXPECT_TRUE(log.Contains("CheckDailyReward"));
}

TEST(DailyReward, StarsLightUpToTheStreakDayAndAmountsClampToTheTable) {
    RewardRig rig;
    DailyRewardScript* script = rig.VisitDaily();
    DailyRewardUIHandler* ui = DailyRewardUIHandler::instance(rig.engine);
    ASSERT_EQ(ui->stars.size(), 7u);
    // Switches off the parent of the sixth star first. SetStars has to work on the pictures alone,
    // so this parent must still be off afterwards and the others still on.
    ui->stars[5]->GetObject().Parent()->SetActive(false);
    ui->SetStars(3);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ui->stars[static_cast<size_t>(i)]->IsEnabled(), i < 3) << i;
        EXPECT_EQ(ui->stars[static_cast<size_t>(i)]->GetObject().Parent()->IsActiveSelf(), i != 5) << i;
    }
    // Days count from 1. Day 0 is raised to the first amount and day 9 lowered to the seventh; day
    // 4 lies inside and reads the fourth entry.
    EXPECT_EQ(script->GetRewardCount(0), 100);
    EXPECT_EQ(script->GetRewardCount(9), 700);
    EXPECT_EQ(script->GetRewardCount(4), 400);
}

TEST(DailyReward, TheTableComesFromTheAuthoredFile) {
    RewardRig rig;
    // Amounts that differ from the authored ones prove that the panel shows the table it was given
    // and no built-in numbers.
    DailyRewardTable table{{10, 20, 30, 40, 50, 60, 70}};
    rig.VisitDaily(table);
    EXPECT_EQ(Shown(rig, "DailyCount"), "10");
    const auto authored = DailyRewardTable::Load(std::filesystem::path(ARMORFALL_TEST_ASSETS) / DailyRewardTable::FileName);
    EXPECT_EQ(authored.dailyRewardWeek, (std::vector<int>{100, 200, 300, 400, 500, 600, 700}));
}

TEST(DailyReward, TheLoaderNamesTheFileAndTheKeyOfABadTable) {
    af::test::ScratchFolder folder;
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message starts with the file and key, so an author can find the mistake. The index
    // counts from zero: -3 is the third amount and is reported as [2].
    const Case cases[] = {
        {R"({"dailyRewardWeek": [1, 2, 3, 4, 5, 6]})", "daily-reward.json.dailyRewardWeek: exactly 7"},
        {R"({"dailyRewardWeek": [1, 2, -3, 4, 5, 6, 7]})", "daily-reward.json.dailyRewardWeek[2]: expected a whole number"},
        {R"({"dailyRewardWeek": [1, 2, 3, 4, 5, 6, 7], "bonus": 1})", "bonus"},
        {R"({"dailyRewardWeek": [1, 2, 3)", "daily-reward.json: not JSON"},
    };
    for (const Case& c : cases) {
        // Opening the stream empties the file left by the previous case, and the temporary closes
        // before Load reads it.
        std::ofstream(folder / "daily-reward.json") << c.json;
        try {
            DailyRewardTable::Load(folder / "daily-reward.json");
            // Reached when Load accepted the bad table, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.json;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(DailyReward, InformationLabelsShowTheTimeLeftAndTheStoredState) {
    struct Case {
        long long seconds;
        const char* text;
    };
    // 52200 s is 14 h 30 min. 90061 s is one day and 01:01:01, and the day is dropped. For a
    // negative span each part that is not zero carries its own sign: -3900 s is -1 h and -5 min.
    const Case spans[] = {{0, "00:00:00"}, {52200, "14:30:00"}, {90061, "01:01:01"}, {-3900, "-01:-05:00"}};
    for (const Case& c : spans)
        EXPECT_EQ(DailyRewardText::SpanText(std::chrono::seconds{c.seconds}), c.text) << c.seconds;

    RewardRig rig;
    rig.VisitDaily();
    rig.Click("DailyReward/DailyRewardPanel/Window/OnCloseClick");
    rig.Frames(60);  // the periodic labels refresh every second
    EXPECT_EQ(Shown(rig, "TimeToRewardText"), "TimeToReward: 14:30:00");  // to midnight, from 09:30
    // The reward fell due at midnight. At 09:30 the next day that is nine and a half hours ago, so
    // the time left is negative in both hours and minutes.
    rig.now += std::chrono::days{1};
    rig.VisitDaily();
    EXPECT_EQ(Shown(rig, "MoneyText"), "Money 100");
    rig.Frames(60);
    EXPECT_EQ(Shown(rig, "TimeToRewardText"), "TimeToReward: -09:-30:00");  // due since midnight
}

// The handler's methods are called directly, so the check does not depend on the buttons existing.
// A day and an hour make 25 hours, counted when the rig is set to development and ignored
// otherwise.
TEST(DailyReward, DebugControlsActOnlyInDevelopmentBuilds) {
    for (bool development : {false, true}) {
        RewardRig rig(development);
        DailyRewardScript* script = rig.VisitDaily();
        const DateTime before = script->now;
        DailyRewardUIHandler::instance(rig.engine)->OnAddDayClick();
        DailyRewardUIHandler::instance(rig.engine)->OnAddHourClick();
        EXPECT_EQ(script->now - before, development ? std::chrono::seconds{25 * 3600} : std::chrono::seconds{0});
    }
    // The controls themselves are made only by a development build of the game.
    RewardRig rig(true);
    // The rig asks for development here, yet whether the controls exist is decided by the
    // compile-time switch, so each kind of build checks its own branch.
    rig.VisitDaily();
#ifdef ARMORFALL_DEVELOPMENT_BUILD
    EXPECT_TRUE(rig.Visible("DailyReward/DailyRewardDebug"));
    EXPECT_TRUE(rig.Named("OnAddDayClick"));
#else
    EXPECT_EQ(rig.Named("DailyRewardDebug"), nullptr);
    EXPECT_EQ(rig.Named("OnAddDayClick"), nullptr);
#endif
}

} // namespace
