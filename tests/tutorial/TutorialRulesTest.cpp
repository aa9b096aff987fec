// The tutorial's rules in its real scene: who drives which tank, the order of the start, the
// enemy's turret and its one shot, the fence, the early destination and the early repair, the
// last lesson's bar, the win screen that freezes the game, pause, and the way out of it.
#include <gtest/gtest.h>

#include "TutorialRig.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/Wall.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankGun.h"
#include "game/scenes/TankTemplates.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"

using tutorialtest::Rig;

namespace {

bool PiecesShown(const TutorialManager& t, bool shown) {
    for (const af::Object* piece : t.wall->GetObject().Children())
        if (piece->IsActiveSelf() != shown) return false;
    return !t.wall->GetObject().Children().empty();
}

// Lesson 2 at 2 s: the player starts in the destination.
void ToLessonTwo(Rig& rig) {
    rig.StartInTheDestination();
    rig.Start();
    ASSERT_TRUE(rig.UntilMarker("2", 5));
}

// Lesson 4: the fence hit by hand, then the enemy's shot from its pit.
void ToLessonFour(Rig& rig) {
    ToLessonTwo(rig);
    rig.tutorial->DestroyWall();
    ASSERT_TRUE(rig.UntilMarker("4", 30)) << "the enemy never fired";
}

void ToWin(Rig& rig) {
    ToLessonFour(rig);
    ASSERT_TRUE(rig.tutorial->healButton->Click());
    ASSERT_TRUE(rig.UntilMarker("5", 2));
    rig.tutorial->botController->CurrentArmor(-1);
    ASSERT_TRUE(rig.UntilMarker("TUTOR COMPLETE", 5));
}

} // namespace

TEST(TutorialStart, TheSideChosenInTheMenuDrivesItsOwnTankAndTheOtherIsTheEnemy) {
    struct Case {
        Tank::AllyType side;
        std::string playerTank, enemyTank;
    };
    for (const Case& c : {Case{Tank::AllyType::AntiNazy, "T-34", "Panzer IV"},
                          Case{Tank::AllyType::Nazy, "Panzer IV", "T-34"}}) {
        SCOPED_TRACE(c.playerTank);
        Rig rig(c.side);
        rig.Start();
        TutorialManager& t = *rig.tutorial;
        ASSERT_NE(t.playerController, nullptr);
        ASSERT_NE(t.botController, nullptr);
        EXPECT_EQ(t.playerController->tankNameKey, c.playerTank);
        EXPECT_EQ(t.botController->tankNameKey, c.enemyTank);
        EXPECT_EQ(t.playerController->team, c.side);
        EXPECT_EQ(t.playerController, c.side == Tank::AllyType::Nazy ? t.germanyTank : t.allyTank);

        // Each at its spawn, whichever it was authored at.
        EXPECT_LT(af::Distance(t.playerController->GetObject().Position(), t.playerSpawn->Position()), 0.01f);
        EXPECT_LT(af::Distance(t.botController->GetObject().Position(), t.botSpawn->Position()), 0.01f);

        EXPECT_EQ(t.playerController->_baseArmor, 300);
        EXPECT_EQ(t.playerController->CurrentArmor(), 300);
        EXPECT_EQ(t.playerController->CurrentDamage(), 50);
        EXPECT_EQ(t.playerController->CurrentReload(), 1.5f);
        EXPECT_EQ(t.playerController->driveController->maxSpeed, 45);
        EXPECT_EQ(t.botController->_baseArmor, 100);
        EXPECT_EQ(t.botController->CurrentArmor(), 20) << "one of the player's shells takes it all";
        EXPECT_EQ(t.botController->CurrentDamage(), 100);

        // The bars: the player's is `left`, the enemy's `right`, and the enemy's shows its 20.
        EXPECT_EQ(t.playerController->ingameTankInfo, t.left);
        EXPECT_EQ(t.botController->ingameTankInfo, t.right);
        EXPECT_EQ(t.right->Value(), 20);

        // The player's controls drive the player's tank; the enemy's asleep brain drives its own.
        auto* brain = t.botController->GetObject().GetComponent<StatePatternEnemy>();
        ASSERT_NE(brain, nullptr);
        EXPECT_FALSE(brain->IsEnabled());
        EXPECT_TRUE(t.botController->driveController->isAi);
        EXPECT_FALSE(t.playerController->driveController->isAi);
        EXPECT_EQ(t.playerController->driveController->Driver(),
                  static_cast<af::TankDriver*>(af::DrivingControls::current(rig.engine())));
        EXPECT_EQ(t.botController->driveController->Driver(), static_cast<af::TankDriver*>(brain));
        EXPECT_EQ(t.playerController->Gun()->SelectedAmmo(), 0);
        EXPECT_EQ(t.playerController->GetObject().GetComponent<TankGun>()->cooldownIndicator.Get(), t.cooldownIndicator);
        EXPECT_EQ(t.mainCamera->Target(), &t.playerController->GetObject());
    }
}

TEST(TutorialScript, TheFirstLessonComesAfterOneSecondWithItsTextAndTheMarkerInView) {
    Rig rig;
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    EXPECT_TRUE(t.greenPoint->IsActiveSelf()) << "the marker stands from the start";
    rig.Seconds(0.9);
    EXPECT_EQ(t.Lesson(), 0);
    ASSERT_TRUE(rig.UntilMarker("1", 1));
    EXPECT_NEAR(rig.At("1"), 1.0, 1e-6);
    EXPECT_TRUE(t.popupInfo->GetObject().IsActiveSelf());
    EXPECT_EQ(t.popupInfo->label->Text(), "Drive forward, turn right, reach the destination");
    EXPECT_FALSE(t.goToPoint);

    // Seen from the start, straight ahead of the player's tank: the marker is less than 35
    // degrees to the right, so it is in the picture.
    const af::Vec3 local = t.playerController->GetObject().InverseTransformPoint(t.greenPoint->Position());
    EXPECT_GT(local.z, 0);
    EXPECT_GT(local.x, 0);
    EXPECT_LT(std::atan2(local.x, local.z) * af::RadToDeg, 35);
}

TEST(TutorialScript, ADestinationReachedBeforeTheFirstLessonPassesItAsSoonAsItIsShown) {
    Rig rig;
    rig.StartInTheDestination();
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    rig.Seconds(0.5);
    EXPECT_TRUE(t.goToPoint) << "the trigger counts a tank before the lesson asks";
    EXPECT_EQ(t.Lesson(), 0);
    ASSERT_TRUE(rig.UntilMarker("2", 3));
    EXPECT_NEAR(rig.At("1"), 1.0, 1e-6);
    EXPECT_NEAR(rig.At("2"), 2.0, 1e-6) << "lesson 1 passes at once, then the second waits 1 s";
    EXPECT_FALSE(t.greenPoint->IsActiveSelf());
    EXPECT_EQ(t.popupInfo->label->Text(), "Shoot the fence to wreck it");
    EXPECT_TRUE(t.wall->GetObject().GetComponent<af::Collider>()->isTrigger) << "shells pass into the fence now";
}

TEST(TutorialFence, BeforeTheSecondLessonItIsSolidAndAShellInItDoesNothing) {
    Rig rig;
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    EXPECT_FALSE(t.wall->GetObject().GetComponent<af::Collider>()->isTrigger);
    // A shell flown at the solid fence explodes on it; the fence takes no notice.
    const af::Vec3 front = t.wall->GetObject().Position() + af::Vec3{-10, 1.3f, 0};
    af::Object* shell = rig.engine().Instantiate("StandardShell", front);
    shell->GetComponent<af::Body>()->SetVelocity({160, 0, 0});
    rig.Seconds(3);
    EXPECT_FALSE(t.shootToWall);
    EXPECT_TRUE(PiecesShown(t, true));
}

// Real shells at a real shell's speed: the fence's trigger is deep enough that a shell is
// inside it at the end of some physics step. The second shell, half a second later, changes
// nothing: the pieces go 2 s after the first, once.
TEST(TutorialFence, TwoShellsScheduleItsDisappearanceOnce2SecondsAfterTheFirst) {
    Rig rig;
    ToLessonTwo(rig);
    TutorialManager& t = *rig.tutorial;
    const af::Vec3 front = t.wall->GetObject().Position() + af::Vec3{-12, 1.3f, 0};
    auto fire = [&](float z) {
        af::Object* shell = rig.engine().Instantiate("StandardShell", front + af::Vec3{0, 0, z});
        shell->GetComponent<af::Body>()->SetVelocity({160, 0, 0});
    };
    fire(0);
    ASSERT_TRUE(rig.Until([&] { return t.shootToWall; }, 0.5)) << "a shell went through the fence unseen";
    const double hit = rig.Now();
    rig.Seconds(0.5);
    fire(3);
    rig.Seconds(1.3);  // 1.8 s after the first hit
    EXPECT_TRUE(PiecesShown(t, true));
    ASSERT_TRUE(rig.Until([&] { return PiecesShown(t, false); }, 0.5));
    EXPECT_NEAR(rig.Now() - hit, 2.0, 0.05);

    // Nothing else was scheduled: a piece put back stays, 2 s after the second shell too.
    af::Object* piece = t.wall->GetObject().Children().front();
    piece->SetActive(true);
    rig.Seconds(2);
    EXPECT_TRUE(piece->IsActiveSelf());

    // The fence's collider goes 2 s after the hit, when the third lesson begins.
    EXPECT_FALSE(t.wall->GetObject().GetComponent<af::Collider>()->IsEnabled());
    EXPECT_TRUE(rig.Has("3"));
}

TEST(TutorialEnemy, ItsTurretFollowsThePlayerThroughItsCommandOnly) {
    Rig rig;  // the player at the start, away from where the enemy faces
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    af::GunController* gun = t.botController->Gun();
    auto* brain = t.botController->GetObject().GetComponent<StatePatternEnemy>();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(brain, nullptr);
    auto bearing = [&] {
        const af::Vec3 local = gun->MainGun()->InverseTransformPoint(t.playerController->GetObject().Position());
        return std::atan2(local.x, local.z) * af::RadToDeg;
    };
    rig.Frames(1);
    EXPECT_GT(std::fabs(bearing()), 10);
    EXPECT_LT(brain->command.turret, -0.2f) << "the player stands well to the enemy's left: turn left";
    rig.Seconds(6);
    EXPECT_LT(std::fabs(bearing()), 1.0) << "the turret faces the player";
    const float yaw = gun->TurretYaw();
    EXPECT_LT(yaw, -10) << "it turned from where it stood";
    EXPECT_NEAR(t.rotationOfTheGun, yaw, 1e-3) << "a yaw to the left reads as the negative angle it is";
    EXPECT_FALSE(t.enemyShoot) << "it holds its fire until the third lesson";
    const af::Vec3 moved = t.botController->GetObject().Position() - t.botSpawn->Position();
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.05f) << "the enemy never drives";
}

TEST(TutorialEnemy, ItFiresOnceAtItsFirstCheckWithItsBarrelOnThePlayer) {
    Rig rig;
    ToLessonTwo(rig);
    TutorialManager& t = *rig.tutorial;
    const float armour = t.playerController->CurrentArmor();
    t.DestroyWall();
    ASSERT_TRUE(rig.UntilMarker("BOT FIRE", 10));
    EXPECT_TRUE(t.enemyShoot);
    // Its turret has faced the player standing in the destination since the start.
    EXPECT_NEAR(rig.At("BOT FIRE"), rig.At("3"), 1e-6);
    EXPECT_NEAR(rig.At("3") - rig.At("2"), 2.0, 0.05) << "2 s after the hit, which came with lesson 2";
    ASSERT_TRUE(rig.UntilMarker("4", 5));
    EXPECT_NEAR(rig.At("4") - rig.At("BOT FIRE"), 2.0, 1e-6);
    EXPECT_EQ(t.playerController->CurrentArmor(), armour - 100) << "the enemy's one shell hit";
    rig.Seconds(5);
    EXPECT_EQ(t.playerController->CurrentArmor(), armour - 100) << "and it fired no second one";
    EXPECT_EQ(t.repairAmountLabel->Text(), "1");
    EXPECT_EQ(t.popupInfo->label->Text(), "Use a rapair kit to fix your gear");
}

// The player may destroy the enemy before it fires; the third lesson then passes without its
// shot instead of waiting for one that can never come.
TEST(TutorialEnemy, DestroyedBeforeItsShotTheThirdLessonPassesAndTheWinFollows) {
    Rig rig;
    ToLessonTwo(rig);
    TutorialManager& t = *rig.tutorial;
    t.botController->TakeDamage(50);
    ASSERT_TRUE(t.botController->IsDestroy());
    t.DestroyWall();
    ASSERT_TRUE(rig.UntilMarker("4", 10));
    EXPECT_FALSE(rig.Has("BOT FIRE"));
    EXPECT_NEAR(rig.At("4") - rig.At("3"), 1.0, 1e-6);
    ASSERT_TRUE(t.healButton->Click());
    ASSERT_TRUE(rig.UntilMarker("TUTOR COMPLETE", 5));
    EXPECT_NEAR(rig.At("TUTOR COMPLETE") - rig.At("5"), 2.3, 0.03) << "the first 0.3 s check, then 2 s";
}

TEST(TutorialRepair, PressedEarlyItSetsTheBarAndTheFourthLessonPassesAtOnce) {
    Rig rig;
    rig.StartInTheDestination();
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    rig.Seconds(0.5);
    ASSERT_TRUE(t.healButton->Click());
    EXPECT_TRUE(t.repair);
    EXPECT_FLOAT_EQ(t.left->Value(), 0.8f);
    EXPECT_EQ(t.left->valueLabel->Text(), "80");
    EXPECT_EQ(t.playerController->CurrentArmor(), 300) << "the tutorial's kit only writes the bar";

    ASSERT_TRUE(rig.UntilMarker("2", 5));
    t.DestroyWall();
    ASSERT_TRUE(rig.UntilMarker("5", 30));
    EXPECT_NEAR(rig.At("5"), rig.At("4"), 1e-6) << "the fourth lesson passes in the frame it comes";
    EXPECT_EQ(t.repairAmountLabel->Text(), "0");
    EXPECT_EQ(t.popupInfo->label->Text(), "Destroy the enemy");
}

TEST(TutorialLastLesson, ThePlayersBarReadsPointThreeAtEveryCheckWhateverTheArmour) {
    Rig rig;
    ToLessonFour(rig);
    TutorialManager& t = *rig.tutorial;
    ASSERT_TRUE(t.healButton->Click());
    EXPECT_FLOAT_EQ(t.left->Value(), 0.8f);
    ASSERT_TRUE(rig.UntilMarker("5", 1));
    for (float armour : {250.0f, 120.0f, 300.0f, 5.0f}) {
        rig.Seconds(0.32);  // past a check at least
        EXPECT_FLOAT_EQ(t.left->Value(), 0.3f) << "after armour " << armour;
        t.playerController->CurrentArmor(armour);
        EXPECT_FLOAT_EQ(t.left->Value(), armour) << "the armour setter writes the bar";
    }
    ASSERT_TRUE(rig.Until([&] { return t.left->Value() == 0.3f; }, 0.31)) << "each 0.3 s check writes it again";
    EXPECT_EQ(t.left->valueLabel->Text(), "30");
    EXPECT_FALSE(t.destroyEnemy);
    EXPECT_FALSE(t.WinScreen->IsActiveSelf());
}

TEST(TutorialLastLesson, AnEnemyAtZeroArmourEndsItAndTheWinScreenFreezesTheGame) {
    Rig rig;
    ToLessonFour(rig);
    TutorialManager& t = *rig.tutorial;
    ASSERT_TRUE(t.healButton->Click());
    ASSERT_TRUE(rig.UntilMarker("5", 1));
    // Exactly 0 is not a destruction, but the check asks for "0 or less".
    t.botController->CurrentArmor(0);
    EXPECT_FALSE(t.botController->IsDestroy());
    ASSERT_TRUE(rig.Until([&] { return t.destroyEnemy; }, 0.35));
    EXPECT_FALSE(t.WinScreen->IsActiveSelf());
    ASSERT_TRUE(rig.UntilMarker("TUTOR COMPLETE", 2.1));
    EXPECT_TRUE(t.WinScreen->IsActiveSelf());
    EXPECT_EQ(rig.engine().time.timeScale, 0);
    const double frozenAt = rig.engine().time.time;
    rig.Seconds(3);
    EXPECT_EQ(rig.engine().time.time, frozenAt) << "no game time passes behind the win screen";
    EXPECT_EQ(rig.MarkerTexts(),
              (std::vector<std::string>{"1", "2", "3", "BOT FIRE", "4", "5", "TUTOR COMPLETE"}));

    // Pause and resume change nothing once the tutorial is won.
    t.ShowPause(true);
    t.ShowPause(false);
    EXPECT_EQ(rig.engine().time.timeScale, 0);
    EXPECT_FALSE(t.PauseScreen->IsActiveSelf());
}

TEST(TutorialWinScreen, MenuAndTryAgainStillWorkFromTheFrozenGameAndSetTheTimeScaleBack) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case& c : {Case{"Menu", "Menu"}, Case{"TryAgain", "tutor"}}) {
        SCOPED_TRACE(c.button);
        Rig rig;
        // The menu is another helper's scene; a stand-in has its name.
        rig.engine().RegisterScene("Menu", [](af::Engine& e) { e.CreateObject("MenuStandIn"); });
        ToWin(rig);
        TutorialManager* won = rig.tutorial;
        ASSERT_EQ(rig.engine().time.timeScale, 0);
        af::Object* button = nullptr;
        for (af::ButtonWidget* b : won->WinScreen->GetComponentsInChildren<af::ButtonWidget>())
            if (b->GetObject().Name() == c.button) button = &b->GetObject();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->GetComponent<af::ButtonWidget>()->Click());
        EXPECT_EQ(rig.engine().time.timeScale, 1);
        rig.Frames(1);
        EXPECT_EQ(rig.engine().SceneName(), c.scene);
        if (std::string(c.scene) == "tutor") {
            TutorialManager* again = TutorialManager::instance(rig.engine());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->Lesson(), 0);
            EXPECT_TRUE(again->Markers().empty());
            rig.tutorial = again;
            rig.Start();
            ASSERT_TRUE(rig.UntilMarker("1", 1.5)) << "the new tutorial runs on game time again";
        } else {
            EXPECT_EQ(TutorialManager::instance(rig.engine()), nullptr);
            EXPECT_NE(rig.engine().Find("MenuStandIn"), nullptr);
        }
    }
}

TEST(TutorialPause, ThePauseScreenFreezesTheScriptsWaitsAndItsButtonsLeadOut) {
    Rig rig;
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    rig.Seconds(0.5);
    t.ShowPause(true);
    EXPECT_TRUE(t.PauseScreen->IsActiveSelf());
    EXPECT_EQ(rig.engine().time.timeScale, 0);
    rig.Seconds(3);
    EXPECT_FALSE(rig.Has("1")) << "the first wait is in game time";
    for (af::ButtonWidget* b : t.PauseScreen->GetComponentsInChildren<af::ButtonWidget>())
        if (b->GetObject().Name() == "Resume") b->Click();
    EXPECT_FALSE(t.PauseScreen->IsActiveSelf());
    EXPECT_EQ(rig.engine().time.timeScale, 1);
    ASSERT_TRUE(rig.UntilMarker("1", 1));
    EXPECT_NEAR(rig.At("1"), 1.0, 1e-6);

    // Rate us shows the prompt, forced.
    auto* prompt = rig.engine().Service<af::RateUsPrompt>();
    ASSERT_NE(prompt, nullptr);
    const int before = prompt->TimesShown();
    t.ShowPause(true);
    for (af::ButtonWidget* b : t.PauseScreen->GetComponentsInChildren<af::ButtonWidget>()) {
        if (b->GetObject().Name() == "RateUs") {
            EXPECT_TRUE(b->Click());
        }
    }
    EXPECT_EQ(prompt->TimesShown(), before + 1);
}

TEST(TutorialScene, ItsHudHasTheBarsTheFireButtonInItsRingRepairAndPauseAndTheWallIsWired) {
    Rig rig;
    rig.Start();
    TutorialManager& t = *rig.tutorial;
    ASSERT_NE(t.shootButton, nullptr);
    ASSERT_NE(t.healButton, nullptr);
    ASSERT_NE(t.cooldownIndicator, nullptr);
    ASSERT_NE(t.repairAmountLabel, nullptr);
    EXPECT_EQ(t.repairAmountLabel->Text(), "0");
    EXPECT_FALSE(t.WinScreen->IsActiveSelf());
    EXPECT_FALSE(t.PauseScreen->IsActiveSelf());
    ASSERT_TRUE(t.wall->onShellHit);
    EXPECT_EQ(rig.engine().Find("Destination")->GetComponent<af::Collider>()->isTrigger, true);

    // The player's gun fills the ring: full once loaded, empty after a shot, full again.
    rig.Seconds(1.6);
    EXPECT_FLOAT_EQ(t.cooldownIndicator->FillAmount(), 1);
    ASSERT_TRUE(t.shootButton->Click());
    rig.Frames(3);
    EXPECT_LT(t.cooldownIndicator->FillAmount(), 0.1f);
    rig.Seconds(1.6);
    EXPECT_FLOAT_EQ(t.cooldownIndicator->FillAmount(), 1);
}
