// The battle HUD's own rules: repairs, the ammunition toggle, the message line's timing, the
// doubled reward's count-up, the spectator camera and the rain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "BattleRig.h"
#include "game/battle/CamSwitcher.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/PopupPanel.h"
#include "game/battle/SetWeatherOnLevel.h"
#include "platform/engine/Log.h"
#include "platform/visual/ParticleEmitter.h"

using battletest::MakeRecord;
using battletest::Rig;
using Side = Tank::AllyType;

namespace {

PlayerData Campaign() {
    PlayerData record = MakeRecord();
    record.currentGameMode = GameMode::Missions;
    return record;
}

} // namespace

TEST(Heal, WithoutKitsChangesNothing) {
    PlayerData record = Campaign();
    // Changed before the Rig is built, so the first label text already comes from the empty stock.
    record.repairKit.amount = 0;
    Rig rig(std::move(record));
    rig.Start();
    TankController* player = rig.hub->playerController;
    // The damage makes room for a repair; at full armour an unwanted repair would go unseen.
    player->TakeDamage(50);
    const float armour = player->CurrentArmor();
    rig.hub->repairButton->Click();
    EXPECT_FLOAT_EQ(player->CurrentArmor(), armour);
    EXPECT_EQ(rig.record.repairKit.amount, 0);
    EXPECT_EQ(rig.hub->repaiAmountLabel->Text(), "0");
}

TEST(Heal, UsesAKitEvenAtFullArmourAndNeverRepairsPastTheMaximum) {
    struct Case {
        float damage;
        float expectedLoss;  // below the maximum after the repair
    };
    // The expected losses follow from a kit that restores 80: armour 0 goes to 80, which is 20
    // short, while 70 + 80 stops at the maximum of 100. The undamaged case shows that a kit is
    // spent even when there is nothing to restore.
    for (const Case& c : {Case{0, 0}, Case{30, 0}, Case{100, 20}}) {
        SCOPED_TRACE(c.damage);
        // Each case needs a fresh battle, since the kit stock and the armour would otherwise carry
        // over from the one before.
        Rig rig(Campaign());
        rig.Start();
        TankController* player = rig.hub->playerController;
        const float full = player->_baseArmor;
        ASSERT_FLOAT_EQ(full, 100.0f);
        player->TakeDamage(c.damage);
        EXPECT_EQ(rig.hub->repaiAmountLabel->Text(), "3");
        rig.hub->repairButton->Click();
        EXPECT_FLOAT_EQ(player->CurrentArmor(), full - c.expectedLoss);
        EXPECT_EQ(rig.record.repairKit.amount, 2);
        EXPECT_EQ(rig.hub->repaiAmountLabel->Text(), "2");
    }
}

TEST(ChangeAmmo, EitherButtonSwitchesToTheOtherType) {
    Rig rig(Campaign());
    rig.Start();
    af::GunController* gun = rig.hub->playerController->Gun();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(rig.hub->additionalAmmoAmountLabel->Text(), "5");
    // Checks the gun and both markers together, so a display that drifts from the shell really
    // selected is caught.
    auto expectSelected = [&](int index) {
        EXPECT_EQ(gun->SelectedAmmo(), index);
        EXPECT_EQ(rig.hub->simpleAmmoSelected->IsActiveSelf(), index == 0);
        EXPECT_EQ(rig.hub->additionalAmmoSelected->IsActiveSelf(), index == 1);
    };
    expectSelected(0);
    // The gun loads the other shell in the tank's next step.
    auto tap = [&](af::ButtonWidget* button) {
        button->Click();
        rig.Frames(1);
    };
    // The simple button is tapped while the simple shell is already selected and still switches:
    // both buttons are toggles, not selectors of their own type.
    tap(rig.hub->simpleAmmoButton);
    expectSelected(1);
    tap(rig.hub->simpleAmmoButton);
    expectSelected(0);
    tap(rig.hub->additionalAmmoButton);
    expectSelected(1);
    tap(rig.hub->additionalAmmoButton);
    expectSelected(0);
    // Two taps before a step cancel out: the markers and the gun agree afterwards.
    rig.hub->additionalAmmoButton->Click();
    // The first click asks for shell 1 and the second has to toggle that request back to 0, not
    // the gun's state, which has not changed yet.
    rig.hub->simpleAmmoButton->Click();
    rig.Frames(1);
    expectSelected(0);
}

TEST(ChangeAmmo, WithASingleAmmunitionTypeStaysOnIt) {
    Rig rig(Campaign());
    auto single = af::AmmoTable::FromJson(nlohmann::json::parse(R"({"rows": [{
        "name": "Standard", "projectile": "StandardShell", "velocity": 160, "recoilForce": 0,
        "explosionPrefab": "ShellExplosion", "explosionForce": 0, "explosionRadius": 1,
        "lifeTimeOfTheProjectile": 5, "fireSound": "tank_fire", "damageMultiplier": 0,
        "infinityAmmo": true}]})"),
                                           "single.json");
    // The rig has already installed the two-shell table, so it is taken out before the one-row
    // table goes in. This happens before Start, while no tank has been spawned and no gun has
    // loaded its shells.
    rig.engine.RemoveService<af::AmmoTable>();
    rig.engine.AdoptService<af::AmmoTable>(std::move(single));
    rig.Start();
    // With one row there is no other shell to toggle to, so the click must leave index 0 and its
    // marker alone.
    rig.hub->additionalAmmoButton->Click();
    rig.Frames(1);
    EXPECT_EQ(rig.hub->playerController->Gun()->SelectedAmmo(), 0);
    EXPECT_TRUE(rig.hub->simpleAmmoSelected->IsActiveSelf());
    EXPECT_FALSE(rig.hub->additionalAmmoSelected->IsActiveSelf());
}

// The message line, sampled every 0.1 s: visible (and at what alpha) or gone.
class MessageLine : public ::testing::Test {
protected:
    MessageLine() : rig(Tutorial()) {
        rig.Start();
        line = rig.hub->popupInfo;
        // With these two values a line from Show is gone at 4 s and one from ShowTimeIndependent
        // at 2 s, each fading over its last second. The times in the tests below all rest on them.
        line->show_time = 2;
        line->flash_time = 1;
    }
    // Static because it is called while the fixture is still being constructed, to supply the
    // record for the rig member.
    static PlayerData Tutorial() {
        PlayerData record = MakeRecord();
        record.currentGameMode = GameMode::Tutorial;  // no opening message, no tanks
        return record;
    }
    bool Visible() const { return line->GetObject().IsActive(); }
    float Alpha() const { return line->label->color.a; }
    // Advances to `seconds` after the message was shown (frames of 0.1 s).
    void Until(double seconds) {
        // Half a frame of slack absorbs the rounding of repeated 0.1 steps: Until(2.9) runs 29
        // frames from zero. Targets count from the last reset of elapsed, so Until(3.5) after it
        // adds only 6 more.
        while (elapsed + 0.05 < seconds) {
            rig.engine.Frame(0.1);
            elapsed += 0.1;
        }
    }

    Rig rig;
    PopupInfo* line = nullptr;
    double elapsed = 0;
};

TEST_F(MessageLine, ShowHoldsThreeSecondsOfGameTimeThenFadesDuringTheFourth) {
    line->Show("ENEMY DETECTED", af::UiColor::Red());
    Until(2.9);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(line->label->Text(), "ENEMY DETECTED");
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(line->label->color.r, 1.0f);
    EXPECT_FLOAT_EQ(line->label->color.g, 0.0f);
    Until(3.5);
    EXPECT_TRUE(Visible());
    // Halfway through the fade the alpha should be near 0.5. The wide limits allow for a frame
    // more or less without accepting a line that is still opaque or already invisible.
    EXPECT_GT(Alpha(), 0.2f);
    EXPECT_LT(Alpha(), 0.8f);
    Until(4.0);
    EXPECT_FALSE(Visible());
}

TEST_F(MessageLine, ShowStandsStillWhileTheGameIsFrozen) {
    line->Show("FIGHT!", af::UiColor::White());
    // Until keeps its own count of frame time, so ten seconds of frames really run although game
    // time stands still.
    rig.engine.time.timeScale = 0;
    Until(10);
    EXPECT_TRUE(Visible());
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
}

TEST_F(MessageLine, ShowTimeIndependentHoldsOneSecondOfRealTimeThenFadesEvenWhenFrozen) {
    // Frozen before the message is shown, so both the hold and the fade have to run on unscaled
    // time from the very start.
    rig.engine.time.timeScale = 0;
    line->ShowTimeIndependent("Saved");
    Until(0.9);
    EXPECT_TRUE(Visible());
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_EQ(line->label->color, af::UiColor::White());
    Until(1.5);
    EXPECT_TRUE(Visible());
    EXPECT_GT(Alpha(), 0.2f);
    EXPECT_LT(Alpha(), 0.8f);
    Until(2.1);
    EXPECT_FALSE(Visible());
}

TEST_F(MessageLine, ANewMessageReplacesTheOldAndGetsTheWholeTime) {
    line->Show("first", af::UiColor::White());
    // The first line is 0.5 s short of its fade here. If its timer kept running, the second line
    // would be fading or gone by the checks below.
    Until(2.5);
    line->Show("second", af::UiColor::White());
    // Starts the count again for the second message; without this, Until(2.9) would add only 4
    // frames to the 25 already run.
    elapsed = 0;
    Until(2.9);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(line->label->Text(), "second");
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    Until(4.0);
    EXPECT_FALSE(Visible());
}

TEST_F(MessageLine, WithoutAFadeTimeStaysOpaqueUntilItGoes) {
    // No fade doesn't mean a shorter stay: the line still goes at 4 s, but it stays at full alpha
    // where the fade would have been.
    line->flash_time = 0;
    line->Show("x", af::UiColor::White());
    Until(3.8);
    EXPECT_TRUE(Visible());
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    Until(4.1);
    EXPECT_FALSE(Visible());
}

// The win popup's offer, with the rewarded video scripted to complete.
class DoubleReward : public ::testing::Test {
protected:
    // Plays mission 0 but sets the reward on entry 1, because the win pays from the entry after
    // currentMission. Starting from 500 gold, Win(50) leaves 550. The rig is built here rather
    // than in the constructor so that each test can choose the reward first.
    void Win(float reward) {
        PlayerData record = Campaign();
        record.currentMission = 0;
        record.missions[1].reward = reward;
        record.gold = 500;
        rig = std::make_unique<Rig>(std::move(record));
        rig->Start();
        // Reporting no enemies left ends the battle as a win, which pays the reward and opens the
        // popup.
        rig->hub->EnemyAmount(0);
    }
    // Real seconds pass in frames of 0.1 s while the game stays frozen.
    void RealSeconds(double s) {
        // Adding 0.5 rounds to the nearest frame count, so a product just under a whole number
        // doesn't lose a frame: 0.2 s is 2 frames and 1.5 s is 15.
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i) rig->engine.Frame(0.1);
    }
    std::unique_ptr<Rig> rig;
};

TEST_F(DoubleReward, CountsTheFigureUpToTheDoubleInOneRealSecondAndPaysOnceMore) {
    // The fraction separates what is shown from what is paid. The figure counts in whole numbers
    // up to 2 * 120 = 240, while the gold takes 120.7 twice and rises by 241.4.
    Win(120.7f);
    EXPECT_EQ(rig->gui->reward->Text(), "120.7");
    EXPECT_FLOAT_EQ(rig->record.gold, 500 + 120.7f);
    af::ButtonWidget* button = rig->gui->doubleRewardButton;
    ASSERT_TRUE(button->GetObject().IsActive());

    button->Click();
    EXPECT_FALSE(button->GetObject().IsActive());
    // No frame runs between the click and this check: the scripted video completes inside Click,
    // and the second payment is made and saved before the count-up begins.
    EXPECT_FLOAT_EQ(rig->record.gold, 500 + 120.7f + 120.7f);
    EXPECT_FLOAT_EQ(rig->Saved().Gold, rig->record.gold);
    // The game is still frozen behind the popup, so the count-up can only move on real time.
    EXPECT_EQ(rig->engine.time.timeScale, 0);

    int last = -1;
    // Nine frames reach 0.9 s, where the figure may climb or stand still but not yet arrive. The
    // 0.2 s after the loop carry it past the one-second mark, and the figure must then stop
    // exactly at 240.
    for (int frame = 0; frame < 9; ++frame) {
        RealSeconds(0.1);
        const int shown = std::atoi(rig->gui->reward->Text().c_str());
        EXPECT_GE(shown, last);
        EXPECT_LT(shown, 240);
        last = shown;
    }
    EXPECT_GT(last, 120);
    RealSeconds(0.2);
    EXPECT_EQ(rig->gui->reward->Text(), "240");
    // Checked again after the animation, so a count-up that paid out while counting would be
    // noticed.
    EXPECT_FLOAT_EQ(rig->record.gold, 500 + 120.7f * 2);
}

TEST_F(DoubleReward, OfNothingRunsNoCountUp) {
    Win(0);
    EXPECT_EQ(rig->gui->reward->Text(), "0");
    // Even with a reward of 0 the button can be clicked; the text and the gold must both come
    // through unchanged.
    rig->gui->doubleRewardButton->Click();
    RealSeconds(0.5);
    EXPECT_EQ(rig->gui->reward->Text(), "0");
    EXPECT_FLOAT_EQ(rig->record.gold, 500);
}

TEST_F(DoubleReward, IsOfferedOnlyWhenAVideoIsReady) {
    PlayerData record = Campaign();
    Rig noAds(std::move(record), battletest::RigOptions{.withAds = false});
    noAds.Start();
    noAds.hub->EnemyAmount(0);
    // The popup itself must be open; otherwise the hidden button would prove nothing about the
    // missing ads service.
    EXPECT_TRUE(noAds.gui->winPopup->GetObject().IsActive());
    EXPECT_FALSE(noAds.gui->doubleRewardButton->GetObject().IsActive());
}

TEST_F(DoubleReward, AVideoClosedEarlyPaysNothing) {
    Win(50);
    // Set before the click, because the scripted video plays out within it. The 550 gold expected
    // below is the 500 at the start plus the win's own 50.
    rig->provider->nextOutcome = af::ScriptedAdsProvider::Outcome::ClosedEarly;
    rig->gui->doubleRewardButton->Click();
    RealSeconds(1.5);
    EXPECT_FLOAT_EQ(rig->record.gold, 550);
    EXPECT_EQ(rig->gui->reward->Text(), "50");
}

TEST(CamSwitcher, CyclesOverTheLivingTanksOfThePlayersSide) {
    PlayerData record = MakeRecord();
    record.currentGameMode = GameMode::Battlefield;
    record.currentBattlefieldType = BattleFieldType::Two;  // four a side
    Rig rig(std::move(record));
    rig.Start();
    auto* switcher = rig.hub->GetObject().AddComponent<CamSwitcher>();
    // The camera is already there right after AddComponent, with no frame in between, so SwitchCam
    // can be used at once.
    ASSERT_EQ(switcher->mainCamera, rig.hub->mainCamera);
    const std::vector<TankController*> allies = rig.TanksOf(Side::AntiNazy);
    ASSERT_EQ(allies.size(), 4u);
    // The player's tank is gone; three allies remain.
    rig.hub->playerController->_isDestroy = true;
    // Each call moves the camera one step and returns what it now follows, so the expectations
    // below read as a sequence.
    auto shows = [&] {
        switcher->SwitchCam(rig.hub->allTanks);
        return rig.hub->mainCamera->Target();
    };
    // The player's tank is allies[0], so the cycle runs over 1, 2, 3 and then wraps past 0 back to
    // 1.
    EXPECT_EQ(shows(), &allies[1]->GetObject());
    EXPECT_EQ(shows(), &allies[2]->GetObject());
    EXPECT_EQ(shows(), &allies[3]->GetObject());
    EXPECT_EQ(shows(), &allies[1]->GetObject());
    // Lost while tank 1 is on screen, so the next step has to pass over 2 to reach 3, and from
    // there wrap to 1.
    allies[2]->_isDestroy = true;
    EXPECT_EQ(shows(), &allies[3]->GetObject());
    EXPECT_EQ(shows(), &allies[1]->GetObject());
    EXPECT_EQ(shows(), &allies[3]->GetObject());
    for (TankController* t : allies) t->_isDestroy = true;
    EXPECT_EQ(shows(), &allies[3]->GetObject());  // nobody left to show: the camera stays
}

TEST(Weather, RainsByTheMissionEntryButNeverInMultiplayer) {
    struct Case {
        GameMode mode;
        bool rain;
        float intensity;
    };
    for (const Case& c : {Case{GameMode::Missions, true, 0.5f}, Case{GameMode::Missions, false, 0},
                          Case{GameMode::Battlefield, true, 0.5f}, Case{GameMode::Multiplayer, true, 0},
                          Case{GameMode::Multiplayer, false, 0}}) {
        // One number for both inputs: the units digit is 1 for rain and 0 for dry, the rest is the
        // mode's value.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.rain);
        PlayerData record = MakeRecord();
        record.currentGameMode = c.mode;
        // Entry 3 is the one that decides, not the first, so code that always read entry 0 would
        // get the opposite answer.
        record.currentMission = 3;
        record.missions[3].rain = c.rain;
        record.missions[0].rain = !c.rain;  // a battlefield's map is another entry; it must not count
        Rig rig(std::move(record));
        af::Object* weather = rig.engine.CreateObject("Weather");
        auto* rain = rig.engine.CreateObject("Rain")->AddComponent<af::ParticleEmitter>(af::ParticleKind::Rain);
        // Differs from both expected results, 0.5 and 0, so the component has to write the
        // intensity in the dry cases as well; leaving it alone would fail.
        rain->intensity = 0.8f;
        // Linked before Start, since the intensity is expected to be in place after the first
        // frame.
        weather->AddComponent<SetWeatherOnLevel>()->rain = rain;
        rig.Start();
        EXPECT_FLOAT_EQ(rain->intensity, c.intensity);
    }
}
