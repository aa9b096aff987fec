// How a battle ends: what a win or a loss pays, where the campaign goes, what is saved, which
// popup opens, and that only the first ending counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "BattleRig.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/PopupPanel.h"
#include "game/data/TextTrim.h"
#include "platform/ui/Label.h"

using battletest::MakeRecord;
using battletest::Rig;
using G = Mission::SpawnPoint;

namespace {

// A rig whose maps, the menu and the tutorial are scenes that only say they were loaded.
struct Battle {
    // The record is adjusted before the rig takes it, and the scenes are registered in the body,
    // before Start, so any map a later click asks for is already known to the engine. The scene
    // callbacks capture this, so a Battle has to stay where it was built for as long as its engine
    // lives.
    explicit Battle(PlayerData record, int mission = 0) : rig(Prepare(std::move(record), mission)) {
        // Keys are registered trimmed, so a record that holds "  Map3\t" gives a scene called
        // "Map3".
        for (const Mission& m : rig.record.missions) Register(std::string(TrimText(m.mapKey)));
        Register("Menu");
        Register("tutor");
        rig.Start();
    }
    // Takes the record by value so that the initialiser can set the mission in one expression. The
    // index isn't checked against the list: one test passes 10 for ten missions on purpose.
    static PlayerData Prepare(PlayerData record, int mission) {
        record.currentMission = mission;
        return record;
    }
    void Register(const std::string& name) {
        // The scene builds nothing; it appends its name, so the list keeps the order of the loads.
        rig.engine.RegisterScene(name, [this, name](af::Engine&) { loaded.push_back(name); });
    }
    // Runs a frame so that a requested scene loads; the battle's objects are gone after it.
    std::string LoadedAfterFrame() {
        // The newest load is the answer, and an empty string means no scene was loaded, which
        // fails a comparison with a map name.
        rig.Frames(1);
        return loaded.empty() ? std::string() : loaded.back();
    }
    // The interstitial shown at the start reloads a little later; give it the time, so the
    // ending's request can show one.
    void LetAdsReload() { rig.Frames(160); }
    int Interstitials() const {
        // The count runs from the start of the battle and includes the opening interstitial, so
        // the ending tests compare it with a figure taken beforehand.
        return static_cast<int>(std::count(rig.provider->shown.begin(), rig.provider->shown.end(),
                                           af::AdFormat::Interstitial));
    }
    bool Shown(PopupPanel* p) const { return p->GetObject().IsActive(); }
    bool Shown(af::ButtonWidget* b) const { return b->GetObject().IsActive(); }

    Rig rig;
    std::vector<std::string> loaded;
};

// Gold starts at 1000, which lets a payment be read off the total: 1130 means a reward of 130.
// With the default ten missions the last index is 9.
PlayerData Campaign(int missions = 10) {
    PlayerData record = MakeRecord(missions);
    record.currentGameMode = GameMode::Missions;
    record.gold = 1000;
    return record;
}

} // namespace

// Index 2 is the third mission. A campaign win moves the counter to 3 first and then pays what
// missions[3] holds, 130, so the order of those two steps decides the sum.
TEST(Win, OfTheThirdMissionMovesTheCampaignOnAndPaysTheNextMissionsReward) {
    Battle b(Campaign(), 2);
    Rig& rig = b.rig;
    b.LetAdsReload();
    const int adsBefore = b.Interstitials();
    // With two enemies at the start, setting the amount to 1 is a real step down that must not end
    // the battle; reaching 0 does.
    ASSERT_EQ(rig.hub->EnemyAmount(), 2);
    rig.hub->EnemyAmount(1);
    EXPECT_EQ(rig.hub->BattleOutcome(), GameManager::Outcome::None);
    rig.hub->EnemyAmount(0);

    EXPECT_EQ(rig.hub->BattleOutcome(), GameManager::Outcome::Won);
    EXPECT_EQ(rig.engine.time.timeScale, 0);
    EXPECT_EQ(rig.record.currentMission, 3);
    EXPECT_TRUE(rig.record.missions[3].unlock);
    // One win unlocks one mission: index 3 opens and index 4 stays locked.
    EXPECT_FALSE(rig.record.missions[4].unlock);
    EXPECT_FLOAT_EQ(rig.record.gold, 1000 + 130);
    EXPECT_EQ(rig.gui->reward->Text(), "130");
    EXPECT_TRUE(b.Shown(rig.gui->winPopup));
    EXPECT_TRUE(b.Shown(rig.gui->nextButton));
    EXPECT_FALSE(b.Shown(rig.gui->losePopup));
    EXPECT_EQ(b.Interstitials(), adsBefore + 1);

    // The save is read before any button is clicked, so the reward and the unlock are stored by
    // the ending itself and don't depend on the player going on.
    const auto saved = rig.Saved();
    EXPECT_FLOAT_EQ(saved.Gold, 1130);
    EXPECT_TRUE(saved.Missions[3].unlock);

    // The counter already stands at 3, so Next loads that mission's map and must not step on
    // again.
    rig.gui->nextButton->Click();
    EXPECT_EQ(b.LoadedAfterFrame(), "Map3");
}

// The loss itself changes neither the counter, the gold nor the locks. The step to mission 3 comes
// with the click on Try again, which is why the same values are checked before and after it.
TEST(Lose, LeavesTheCounterAndTryAgainGoesOnToTheFollowingMission) {
    PlayerData record = Campaign();
    record.missions[3].mapKey = "  Map3\t";  // loaded trimmed
    Battle b(std::move(record), 2);
    Rig& rig = b.rig;
    b.LetAdsReload();
    const int adsBefore = b.Interstitials();
    rig.hub->Lose();

    EXPECT_EQ(rig.record.currentMission, 2);
    EXPECT_FALSE(rig.record.missions[3].unlock);
    EXPECT_FLOAT_EQ(rig.record.gold, 1000);
    EXPECT_EQ(rig.engine.time.timeScale, 0);
    EXPECT_TRUE(b.Shown(rig.gui->losePopup));
    EXPECT_TRUE(b.Shown(rig.gui->tryAgainButton));
    EXPECT_FALSE(b.Shown(rig.gui->winPopup));
    EXPECT_EQ(b.Interstitials(), adsBefore + 1);
    EXPECT_FLOAT_EQ(rig.Saved().Gold, 1000);

    rig.gui->tryAgainButton->Click();
    // The counter, the unlock and the save are checked before the frame runs, so they have to be
    // done by the click and not by the scene load that follows.
    EXPECT_EQ(rig.record.currentMission, 3);
    EXPECT_TRUE(rig.record.missions[3].unlock);
    EXPECT_TRUE(rig.Saved().Missions[3].unlock);
    EXPECT_EQ(b.LoadedAfterFrame(), "Map3");
}

// On a battlefield the mission index is a choice and not progress. The counter stays at 5, index 6
// stays locked, and the pay is that of missions[5], so 1000 + 150 = 1150; a campaign win at 5
// would take the next mission's reward.
TEST(Win, OfABattlefieldPaysTheChosenMissionsRewardAndOffersNoNextStep) {
    PlayerData record = Campaign();
    record.currentGameMode = GameMode::Battlefield;
    Battle b(std::move(record), 5);
    Rig& rig = b.rig;
    rig.hub->EnemyAmount(0);
    EXPECT_EQ(rig.record.currentMission, 5);
    EXPECT_FALSE(rig.record.missions[6].unlock);
    EXPECT_FLOAT_EQ(rig.record.gold, 1150);
    EXPECT_EQ(rig.gui->reward->Text(), "150");
    EXPECT_TRUE(b.Shown(rig.gui->winPopup));
    EXPECT_FALSE(b.Shown(rig.gui->nextButton));
}

TEST(Battlefield, LossHidesTryAgainAndRestartLoadsARandomMapKeepingTheMission) {
    PlayerData record = Campaign();
    record.currentGameMode = GameMode::Battlefield;
    Battle b(std::move(record), 4);
    Rig& rig = b.rig;
    rig.hub->Lose();
    EXPECT_FALSE(b.Shown(rig.gui->tryAgainButton));
    rig.hub->Restart();
    EXPECT_EQ(rig.record.currentMission, 4);
    const std::string map = b.LoadedAfterFrame();
    // The map is random, so just its prefix is checked. rfind with position 0 can match at the
    // very start alone, and an empty name, meaning nothing was loaded, gives npos and fails.
    EXPECT_EQ(map.rfind("Map", 0), 0u) << map;
}

// There is no missions[10] to move to or be paid from, so the counter stays at 9, the reward is
// that of missions[9], and Next loads the same map again.
TEST(LastMission, AWinPaysItsOwnRewardAndNextReplaysIt) {
    Battle b(Campaign(), 9);
    Rig& rig = b.rig;
    rig.hub->EnemyAmount(0);
    EXPECT_EQ(rig.record.currentMission, 9);
    EXPECT_FLOAT_EQ(rig.record.gold, 1000 + 190);
    EXPECT_EQ(rig.gui->reward->Text(), "190");
    rig.gui->nextButton->Click();
    EXPECT_EQ(b.LoadedAfterFrame(), "Map9");
}

// Try again moves on after a loss elsewhere in the campaign; at the last index the step is held at
// 9.
TEST(LastMission, TryAgainReplaysIt) {
    Battle b(Campaign(), 9);
    Rig& rig = b.rig;
    rig.hub->Lose();
    rig.gui->tryAgainButton->Click();
    EXPECT_EQ(rig.record.currentMission, 9);
    EXPECT_EQ(b.LoadedAfterFrame(), "Map9");
}

// The stored counter is 10 while the valid indexes are 0 to 9. It is read as 9, and the win writes
// 9 back and pays 190, the same as a win on the last mission proper.
TEST(LastMission, ACounterLeftPastTheListReadsAsTheLastMission) {
    Battle b(Campaign(), 10);
    Rig& rig = b.rig;
    EXPECT_EQ(rig.hub->CurrentMissionIndex(), 9);
    EXPECT_EQ(rig.missions->currentArea, rig.areas[0]);
    rig.hub->EnemyAmount(0);
    EXPECT_EQ(rig.record.currentMission, 9);
    EXPECT_FLOAT_EQ(rig.record.gold, 1190);
}

TEST(FirstEnding, WinThenLoseChangesNothing) {
    Battle b(Campaign(), 2);
    Rig& rig = b.rig;
    rig.hub->EnemyAmount(0);
    // Gold and ads are noted after the first win, then all three ways to end a battle are tried
    // again. A second win would pay once more and move the counter from 3 to 4.
    const float gold = rig.record.gold;
    const int ads = b.Interstitials();
    rig.hub->Lose();
    rig.hub->Win();
    rig.hub->EnemyAmount(0);
    EXPECT_EQ(rig.hub->BattleOutcome(), GameManager::Outcome::Won);
    EXPECT_FLOAT_EQ(rig.record.gold, gold);
    EXPECT_EQ(rig.record.currentMission, 3);
    EXPECT_FALSE(b.Shown(rig.gui->losePopup));
    EXPECT_EQ(b.Interstitials(), ads);
    // Nor can the pause button unfreeze the finished battle.
    rig.gui->pauseButton->Click();
    // On a running battle this click sets the time scale back to 1, so a finished one has to
    // refuse it.
    rig.gui->resumeButtonPause->Click();
    EXPECT_EQ(rig.engine.time.timeScale, 0);
    EXPECT_FALSE(b.Shown(rig.gui->pausePopup));
}

// The reverse order: the enemy count still reaches zero after the loss, but the outcome is already
// set, so the win's pay, counter step and popup are all skipped.
TEST(FirstEnding, LoseThenTheLastEnemyDownPaysNothing) {
    Battle b(Campaign(), 2);
    Rig& rig = b.rig;
    rig.hub->Lose();
    rig.hub->EnemyAmount(0);
    EXPECT_EQ(rig.hub->BattleOutcome(), GameManager::Outcome::Lost);
    EXPECT_FLOAT_EQ(rig.record.gold, 1000);
    EXPECT_EQ(rig.record.currentMission, 2);
    EXPECT_FALSE(b.Shown(rig.gui->winPopup));
}

TEST(RateUs, IsForcedWhenAWinLeavesTheCounterOnAnEvenValueFromSixToTwenty) {
    for (int won = 0; won < 21; ++won) {
        SCOPED_TRACE(won);
        // A new battle per round starts the prompt count at zero. With 22 missions even the win at
        // index 20 has a next one, so the counter isn't held back by the end of the list.
        Battle b(Campaign(22), won);
        b.rig.hub->EnemyAmount(0);
        // The counter after the win decides, not the mission just won: winning index 5 gives 6 and
        // forces the prompt, index 6 gives 7 and doesn't, index 19 gives 20 and does, index 20
        // gives 21 and doesn't.
        const int counter = won + 1;
        const bool forced = counter >= 6 && counter <= 20 && counter % 2 == 0;
        EXPECT_EQ(b.rig.rateUs->TimesShown(), forced ? 1 : 0);
    }
}

// A battlefield win leaves the counter alone, so the index itself is judged: 6 and 20 force the
// prompt, 5 and 7 don't. The even values listed all lie within 6 to 20, so parity is enough for
// the expectation.
TEST(RateUs, IsForcedOnABattlefieldWinByTheChosenMissionIndex) {
    for (int index : {5, 6, 7, 20}) {
        SCOPED_TRACE(index);
        PlayerData record = Campaign(22);
        record.currentGameMode = GameMode::Battlefield;
        Battle b(std::move(record), index);
        b.rig.hub->EnemyAmount(0);
        EXPECT_EQ(b.rig.rateUs->TimesShown(), index % 2 == 0 ? 1 : 0);
    }
}

TEST(RateUs, ButtonsOfThePopupsShowTheForcedPrompt) {
    Battle b(Campaign(), 0);
    ASSERT_EQ(b.rig.hub->rateUsButton.size(), 3u);
    // No win has happened here, so the one prompt counted below comes from the click.
    b.rig.hub->Pause();
    b.rig.gui->rateUsButtonPause->Click();
    EXPECT_EQ(b.rig.rateUs->TimesShown(), 1);
}

TEST(Start, ShowsTheOpeningMessageOfTheModeAndRequestsAnInterstitial) {
    struct Case {
        GameMode mode;
        const char* message;  // nullptr: the line stays hidden
        int interstitials;
    };
    for (const Case& c : {Case{GameMode::Battlefield, "FIGHT!", 1}, Case{GameMode::Missions, "Hold the line", 1},
                          Case{GameMode::Tutorial, nullptr, 1}, Case{GameMode::Multiplayer, nullptr, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PlayerData record = Campaign();
        record.currentGameMode = c.mode;
        Battle b(std::move(record), 0);
        PopupInfo* line = b.rig.hub->popupInfo;
        EXPECT_EQ(line->GetObject().IsActive(), c.message != nullptr);
        // The guard is needed because comparing a std::string with a null const char* is
        // undefined.
        if (c.message) {
            EXPECT_EQ(line->label->Text(), c.message);
            EXPECT_EQ(line->label->color, af::UiColor::White());
        }
        EXPECT_EQ(b.Interstitials(), c.interstitials);
        // In the tutorial and in multiplayer the start puts no tanks on the hub's list; the other
        // two modes fill it.
        EXPECT_EQ(b.rig.hub->allTanks.empty(), c.mode == GameMode::Tutorial || c.mode == GameMode::Multiplayer);
    }
}

TEST(Multiplayer, WinAndLoseOpenNoPopup) {
    PlayerData record = Campaign();
    record.currentGameMode = GameMode::Multiplayer;
    Battle b(std::move(record), 0);
    // Win is called directly, as this mode starts with no tanks to bring down. The battle still
    // freezes, though no popup opens.
    b.rig.hub->Win();
    EXPECT_FALSE(b.Shown(b.rig.gui->winPopup));
    EXPECT_EQ(b.rig.engine.time.timeScale, 0);
}

TEST(Tutorial, WinOffersNoNextStepAndTryAgainLoadsTheTutorial) {
    PlayerData record = Campaign();
    record.currentGameMode = GameMode::Tutorial;
    Battle b(std::move(record), 0);
    b.rig.hub->Win();
    EXPECT_TRUE(b.Shown(b.rig.gui->winPopup));
    EXPECT_FALSE(b.Shown(b.rig.gui->nextButton));
    // A restart in this mode goes to "tutor" and not to the map of mission 0.
    b.rig.hub->Restart();
    EXPECT_EQ(b.LoadedAfterFrame(), "tutor");
}

TEST(PauseAndResume, FreezeAndThawTheBattle) {
    Battle b(Campaign(), 0);
    Rig& rig = b.rig;
    rig.gui->pauseButton->Click();
    EXPECT_EQ(rig.engine.time.timeScale, 0);
    EXPECT_TRUE(b.Shown(rig.gui->pausePopup));
    EXPECT_TRUE(b.Shown(rig.gui->pausePopup->buttonRestart));
    rig.gui->resumeButtonPause->Click();
    EXPECT_EQ(rig.engine.time.timeScale, 1);
    EXPECT_FALSE(b.Shown(rig.gui->pausePopup));
}

TEST(ToMenu, ShowsLoadingSavesAndLoadsTheMenu) {
    Battle b(Campaign(), 0);
    Rig& rig = b.rig;
    // The gold is changed in memory alone, so finding 4321 in the save proves that the way to the
    // menu wrote it.
    rig.record.gold = 4321;
    rig.hub->Pause();
    rig.gui->menuButtonPause->Click();
    // The loading screen and the save are checked before the frame, since the load takes the
    // battle's objects away.
    EXPECT_TRUE(rig.hub->loading->IsActive());
    EXPECT_FLOAT_EQ(rig.Saved().Gold, 4321);
    EXPECT_EQ(b.LoadedAfterFrame(), "Menu");
}

TEST(SaveFailure, IsShownToThePlayerAndTheNextSavePointTriesAgain) {
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        Battle b(Campaign(), 2);
        Rig& rig = b.rig;
        // A folder in the way of the save's temporary file: the write fails, the old file stays.
        const std::filesystem::path blocker = rig.save->FilePath() + ".tmp-" + std::to_string(::getpid());
        // A directory can't be opened as a file for writing. It is made after the battle has
        // started, so the ending's save is the one that meets it; its name must match the
        // temporary name the save uses, process id included.
        std::filesystem::create_directory(blocker);
        if (won)
            rig.hub->EnemyAmount(0);
        else
            rig.hub->Lose();
        af::Label* line = won ? rig.gui->notSavedWin : rig.gui->notSavedLose;
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->GetObject().IsActive()) << "the result popup says the progress was not saved";
        EXPECT_NE(line->Text().find("not saved"), std::string::npos) << line->Text();
        ASSERT_NE(rig.hub->popupInfo, nullptr);
        // The failure is told twice, on the result popup and on the battle's message line.
        EXPECT_TRUE(rig.hub->popupInfo->GetObject().IsActive());
        EXPECT_NE(rig.hub->popupInfo->label->Text().find("not saved"), std::string::npos);
        // On a win the record in memory already holds 1130; the file must still be readable with
        // its old 1000.
        EXPECT_FLOAT_EQ(rig.Saved().Gold, 1000) << "the file on disk is the old one";

        // The next save point (back to the menu) tries again and succeeds.
        std::filesystem::remove(blocker);
        (won ? rig.gui->menuButton : rig.gui->menuButtonLose)->Click();
        // After a loss the gold is 1000 whether or not the second write worked, so in that round
        // the hidden line is what shows the success.
        EXPECT_FALSE(line->GetObject().IsActive());
        EXPECT_FLOAT_EQ(rig.Saved().Gold, won ? 1130 : 1000);
    }
}
