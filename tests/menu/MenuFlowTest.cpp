// The menu's hub and navigation, played through the real menu scene: sides, modes, the mission
// list, battlefield sizes, the back control and key, gold labels, the tutorial and multiplayer
// buttons, the battle's start and the daily reminder.
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/RoomProperty.h"
#include <chrono>
#include <set>

#include "game/ads/Vex_Notifications.h"
#include "game/battle/GameManager.h"
#include "game/menu/LevelButton.h"
#include "game/menu/MenuScene.h"
#include "game/menu/MissionPages.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/ui/PictureStore.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/input/InputSystem.h"
#include "platform/notifications/Notifications.h"
#include "tests/menu/MenuRig.h"

namespace {

// Blocks already destroyed can still be among the children, so they are skipped. Sorting makes the
// result independent of the order in the grid, and the lists it is compared with must be sorted
// too.
std::vector<std::string> ShopBlocks(MenuRig& rig) {
    std::vector<std::string> names;
    for (af::Object* block : rig.Widget("selectTrain/grid").Children())
        if (!block->IsDestroyed()) names.push_back(block->Name());
    std::sort(names.begin(), names.end());
    return names;
}

// The press and the release are queued in separate frames, so the menu sees the key go down and
// then up. Without the release, a second call would not be a new press.
void PressBack(MenuRig& rig) {
    rig.Engine().RequireService<af::InputSystem>().Queue(af::InputEvent::KeyDown(af::Key::Escape));
    rig.Frames();
    rig.Engine().RequireService<af::InputSystem>().Queue(af::InputEvent::KeyUp(af::Key::Escape));
    rig.Frames();
}

} // namespace

TEST(MenuSides, EachSideSeesOnlyItsOwnTanksAndDrivesOneOfThem) {
    struct Case {
        bool allies;
        Tank::AllyType side;
        std::vector<std::string> blocks;
        const char* driven;
    };
    const Case cases[] = {
        {true, Tank::AllyType::AntiNazy,
         {"ShopBlock:IS-2", "ShopBlock:KV-1", "ShopBlock:M4 Sherman", "ShopBlock:T-34"}, "T-34"},
        {false, Tank::AllyType::Nazy,
         {"ShopBlock:Panther", "ShopBlock:Panzer III", "ShopBlock:Panzer IV", "ShopBlock:Tiger"}, "Panzer III"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driven);
        // A fresh menu for each side, so nothing chosen or built for the first carries over to the
        // second.
        MenuRig rig;
        rig.ChooseSide(c.allies);
        EXPECT_EQ(rig.Record().currentPlayerAlly, c.side);
        EXPECT_TRUE(rig.Shown("mainScreen"));
        EXPECT_FALSE(rig.Shown("chooseSide"));
        ASSERT_TRUE(rig.Tap("garageButton"));
        rig.Frames();
        // The names are in sorted order, as ShopBlocks returns them. Comparing whole lists catches
        // a tank of the other side as well as a missing one.
        EXPECT_EQ(ShopBlocks(rig), c.blocks);
        // The tank of the other side that was selected is not the one the garage shows.
        EXPECT_EQ(rig.Record().currentPlayerTank->tankName, c.driven);
    }
}

TEST(MenuSides, SwitchingSidesAndReopeningTheShopShowsTheOtherSide) {
    MenuRig rig;
    rig.ChooseSide(true);
    rig.Tap("garageButton");
    // Two steps back, from the garage to the main screen and from there to the choice of side, all
    // in the same menu. Blocks left from the first visit would show up in the list.
    rig.Tap("selectTrain/backButton");
    rig.Tap("mainScreen/backButton");
    rig.ChooseSide(false);
    rig.Tap("garageButton");
    rig.Frames();
    EXPECT_EQ(ShopBlocks(rig), (std::vector<std::string>{"ShopBlock:Panther", "ShopBlock:Panzer III",
                                                        "ShopBlock:Panzer IV", "ShopBlock:Tiger"}));
}

TEST(MenuMissions, ALockedMissionIsHalfTransparentAndDeafUntilItIsUnlocked) {
    MenuRig rig;
    rig.ChooseSide();
    rig.Tap("missonsButton");
    EXPECT_FLOAT_EQ(rig.Get<af::FadeGroup>("LevelButton:1").Alpha(), 0.5f);
    // Tap reports whether the control took it, so false here means the button itself is deaf.
    EXPECT_FALSE(rig.Tap("LevelButton:1"));
    EXPECT_TRUE(rig.Shown("missions")) << "a tap on a locked mission opens nothing";
    EXPECT_EQ(rig.Record().currentMission, 0);
    EXPECT_FLOAT_EQ(rig.Get<af::FadeGroup>("LevelButton:0").Alpha(), 1.0f);

    // The record is changed behind the open list, so the list is left and entered again for its
    // buttons to read the new state.
    rig.Record().missions[1].unlock = true;
    rig.Tap("missions/backButton");
    rig.Tap("missonsButton");
    EXPECT_FLOAT_EQ(rig.Get<af::FadeGroup>("LevelButton:1").Alpha(), 1.0f);
    EXPECT_TRUE(rig.Tap("LevelButton:1"));
    EXPECT_TRUE(rig.Shown("prepare"));
    // The tap has to write both the mission and the mode, which the preparation screen and the
    // battle rely on.
    EXPECT_EQ(rig.Record().currentMission, 1);
    EXPECT_EQ(rig.Record().currentGameMode, GameMode::Missions);
    EXPECT_EQ(rig.Text("LevelButton:1/label"), "Dust and Iron");
}

TEST(MenuMissions, ALevelButtonKeepsOneClickHandlerHoweverOftenTheListIsShown) {
    MenuRig rig;
    rig.ChooseSide();
    // Six rounds here and one more opening below: a handler added at each showing would leave
    // seven, and one click would then run seven times.
    for (int i = 0; i < 6; ++i) {
        rig.Tap("missonsButton");
        rig.Tap("missions/backButton");
    }
    rig.Tap("missonsButton");
    EXPECT_EQ(rig.Get<af::ButtonWidget>("LevelButton:0").onClick.Count(), 1u);
    EXPECT_EQ(rig.Get<LevelButton>("LevelButton:7").id, 7) << "a button's mission is its place in the list";
}

TEST(MenuMissions, PagesShowTenButtonsAndStopAtTheEnds) {
    MenuRig rig;
    rig.ChooseSide();
    rig.Tap("missonsButton");
    auto& pages = rig.Get<MissionPages>("missions");
    const int missions = static_cast<int>(rig.Record().missions.size());
    // 22 missions at ten a page make three pages: buttons 0 to 9, 10 to 19, and 20 and 21. The
    // count is asserted first because the numbers below depend on it.
    ASSERT_EQ(missions, 22);
    EXPECT_EQ(pages.PageCount(), 3);
    EXPECT_EQ(rig.Text("missions/page"), "1 / 3");
    EXPECT_FALSE(rig.Get<af::ButtonWidget>("prevPage").interactable);
    EXPECT_TRUE(rig.Shown("LevelButton:9"));
    EXPECT_FALSE(rig.Shown("LevelButton:10"));
    // Two taps reach the last page and the other three must change nothing. Page counts from 0
    // while the label counts from 1, so page 2 is "3 / 3".
    for (int i = 0; i < 5; ++i) rig.Tap("nextPage");
    EXPECT_EQ(pages.Page(), 2);
    EXPECT_FALSE(rig.Get<af::ButtonWidget>("nextPage").interactable);
    EXPECT_TRUE(rig.Shown("LevelButton:21"));
    EXPECT_FALSE(rig.Shown("LevelButton:19"));
    // A page asked for outside the range goes to the nearest end: -3 gives 0 and 40 gives 2.
    pages.ShowPage(-3);
    EXPECT_EQ(pages.Page(), 0);
    pages.ShowPage(40);
    EXPECT_EQ(pages.Page(), 2);
}

TEST(MenuBattlefield, EachSizeButtonDrawsAMissionAndOpensThePreparationScreen) {
    const std::pair<const char*, BattleFieldType> sizes[] = {{"one", BattleFieldType::One},
                                                            {"two", BattleFieldType::Two},
                                                            {"three", BattleFieldType::Three},
                                                            {"four", BattleFieldType::Four}};
    MenuRig rig;
    rig.ChooseSide();
    // Collects the missions drawn. A set keeps one of each, so a mission that never varied would
    // leave a single entry.
    std::set<int> drawn;
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        rig.Tap("battlefieldButton");
        ASSERT_TRUE(rig.Tap(name));
        EXPECT_TRUE(rig.Shown("prepare"));
        EXPECT_EQ(rig.Record().currentGameMode, GameMode::Battlefield);
        EXPECT_EQ(rig.Record().currentBattlefieldType, size);
        // The draw is not predictable, so only its range is checked: an index into the 22
        // missions, from 0 to 21.
        EXPECT_GE(rig.Record().currentMission, 0);
        EXPECT_LT(rig.Record().currentMission, 22);
        drawn.insert(rig.Record().currentMission);
        // Two steps back end on the main screen, where the next size starts. The first of them
        // also shows that the preparation screen remembers it was not opened from the mission
        // list.
        rig.Tap("prepare/backButton");
        EXPECT_TRUE(rig.Shown("battleField")) << "back from a battlefield's preparation is the size screen";
        rig.Tap("battleField/backButton");
    }
    EXPECT_GT(drawn.size(), 1u) << "four presses, four draws";
}

TEST(MenuBattle, TheBattleButtonLoadsTheMissionsMapAFrameAfterShowingTheLoadingScreen) {
    MenuRig rig;
    rig.Record().missions[2].unlock = true;  // "The Village Road"
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:2");
    // Click is called on the button directly and no frame runs before the next two checks. That is
    // how the loading screen can be seen while the scene is still the menu.
    ASSERT_TRUE(rig.Get<af::ButtonWidget>("battleButton").Click());
    EXPECT_TRUE(rig.Shown("loading"));
    EXPECT_EQ(rig.Engine().SceneName(), "Menu");
    rig.Frames(3);
    EXPECT_EQ(rig.Engine().SceneName(), "Village");
    // Asserted because the next line dereferences it. The manager belongs to the battle scene and
    // is there only once the map has loaded.
    ASSERT_NE(GameManager::instance(rig.Engine()), nullptr);
    EXPECT_EQ(GameManager::instance(rig.Engine())->CurrentMissionIndex(), 2);
}

TEST(MenuBattle, EveryWayOutOfABattleStartedInTheMenuLeadsBackToItOrOn) {
    // One row for each way out: how the battle ends, the button pressed and the scene it must lead
    // to. In the pause row the win flag is not read, since the button's name decides first.
    struct Case {
        bool win;
        const char* button;
        const char* scene;  // Missions 1 and 2 are on the Steppe; Menu is the menu
    };
    const Case cases[] = {{true, "WinPopup/Menu", "Menu"},
                          {false, "LosePopup/Menu", "Menu"},
                          {true, "WinPopup/Next", "Steppe"},
                          {false, "LosePopup/TryAgain", "Steppe"},
                          {true, "PausePopup/Menu", "Menu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MenuRig rig;
        rig.ChooseSide();
        rig.Tap("missonsButton");
        rig.Tap("LevelButton:0");
        rig.Tap("battleButton");
        rig.Frames(3);
        ASSERT_EQ(rig.Engine().SceneName(), "Steppe");
        GameManager& hub = *GameManager::instance(rig.Engine());
        if (std::string(c.button).starts_with("Pause"))
            hub.Pause();
        else if (c.win)
            hub.Win();
        else
            hub.Lose();
        // Read after the end of the battle, so it already includes what the battle paid. The way
        // out must neither add to it nor take from it.
        const float gold = rig.Record().gold;
        // The popup's button is clicked directly, and the frames after it give the scene change
        // time to happen.
        ASSERT_TRUE(rig.Get<af::ButtonWidget>(c.button).Click());
        rig.Frames(3);
        EXPECT_EQ(rig.Engine().SceneName(), c.scene);
        EXPECT_FLOAT_EQ(rig.Record().gold, gold) << "what the battle paid stays";
        ASSERT_TRUE(rig.SaveExists()) << "the way out saved";
        EXPECT_FLOAT_EQ(rig.SavedNow().Gold, gold);
        if (std::string(c.scene) == "Menu") {
            EXPECT_TRUE(rig.Shown("chooseSide"));
            // The time scale belongs to the engine and outlives the scene, so a value left by the
            // battle would slow or stop the menu.
            EXPECT_EQ(rig.Engine().time.timeScale, 1.0f) << "the menu runs again";
        }
    }
}

TEST(MenuBack, TheBackControlLeadsToTheScreenBefore) {
    // The taps from the first screen, the screen they open, and the one that going back must show.
    // The preparation screen comes up three times with three different answers, because its way
    // back depends on how it was reached.
    struct Case {
        std::vector<const char*> taps;
        const char* shown;
        const char* after;
    };
    const Case cases[] = {
        {{"allyTeamButton"}, "mainScreen", "chooseSide"},
        {{"allyTeamButton", "missonsButton"}, "missions", "mainScreen"},
        {{"allyTeamButton", "battlefieldButton"}, "battleField", "mainScreen"},
        {{"allyTeamButton", "garageButton"}, "selectTrain", "mainScreen"},
        {{"allyTeamButton", "garageButton", "ShopBlock:T-34/upgradeButton"}, "upgrade", "selectTrain"},
        {{"allyTeamButton", "missonsButton", "LevelButton:0"}, "prepare", "missions"},
        {{"allyTeamButton", "battlefieldButton", "two"}, "prepare", "battleField"},
        {{"allyTeamButton", "multiplayerButton"}, "prepare", "mainScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps.back());
        // Each path is walked twice, once for the control on the screen and once for the key, each
        // time in a new menu.
        for (bool key : {false, true}) {
            MenuRig rig;
            // Asserted tap by tap, so a path that breaks halfway names the control that failed.
            for (const char* tap : c.taps) ASSERT_TRUE(rig.Tap(tap)) << tap;
            rig.Frames();
            ASSERT_TRUE(rig.Shown(c.shown));
            if (key)
                PressBack(rig);
            else
                ASSERT_TRUE(rig.Tap(std::string(c.shown) + "/backButton"));
            EXPECT_TRUE(rig.Shown(c.after)) << (key ? "the back key" : "the back control");
            EXPECT_FALSE(rig.Shown(c.shown));
            // The back key can also end the game, so each step between screens must leave that
            // request unset.
            EXPECT_FALSE(rig.Engine().QuitRequested());
        }
    }
}

TEST(MenuBack, TheBackKeyClosesAPopupFirstAndQuitsFromTheFirstScreen) {
    MenuRig rig;
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    rig.Tap("buyAmmo");
    ASSERT_TRUE(rig.Shown("ammoPopup"));
    // With a popup open the key closes only that, and the preparation screen under it stays.
    PressBack(rig);
    EXPECT_FALSE(rig.Shown("ammoPopup"));
    EXPECT_TRUE(rig.Shown("prepare"));
    // Three presses lead from the preparation screen to the missions, the main screen and the
    // choice of side.
    for (int i = 0; i < 3; ++i) PressBack(rig);
    EXPECT_TRUE(rig.Shown("chooseSide"));
    EXPECT_FALSE(rig.Engine().QuitRequested()) << "reaching the first screen does not also quit";
    // Only this further press, made on the first screen itself, asks to quit.
    PressBack(rig);
    EXPECT_TRUE(rig.Engine().QuitRequested());
}

TEST(MenuGold, EveryGoldLabelShowsTheBalanceAsAWholeNumberWithoutAPoint) {
    // The large values must come out in full and not in exponent form, as in 1e6. 16777216 is
    // 2^24, up to which a float holds each whole number exactly. The halves and quarters are exact
    // in binary too, so their digits must be kept.
    const std::pair<float, const char*> cases[] = {{0, "0"},          {150, "150"},       {1500, "1500"},
                                                   {1e6f, "1000000"}, {16777216, "16777216"}, {0.5f, "0.5"},
                                                   {99.25f, "99.25"}};
    MenuRig rig;
    ASSERT_GE(rig.Hub().gold.size(), 8u) << "a gold label on every screen";
    for (const auto& [gold, text] : cases) {
        SCOPED_TRACE(text);
        rig.Record().gold = gold;
        // Gold written straight into the record does not reach the labels by itself. Opening a
        // screen refreshes them, and the loop below also looks at those on screens that are not
        // open.
        rig.Hub().OpenScreen(rig.Hub().mainScreen);
        for (af::Label* label : rig.Hub().gold) EXPECT_EQ(label->Text(), text);
    }
}

TEST(MenuTutorial, TheTutorialButtonLoadsTheTutorialWhoseMenuButtonComesBack) {
    MenuRig rig;
    rig.ChooseSide();
    EXPECT_EQ(rig.Text("tutorialButton/Line").find("Not available"), std::string::npos);
    ASSERT_TRUE(rig.Tap("tutorialButton"));
    rig.Frames(2);
    EXPECT_EQ(rig.Engine().SceneName(), "tutor");
    EXPECT_EQ(rig.Record().currentGameMode, GameMode::Tutorial);
    ASSERT_NE(TutorialManager::instance(rig.Engine()), nullptr);
    // Called on the manager in place of a tap, and the way back must end at the choice of side, as
    // after a battle.
    TutorialManager::instance(rig.Engine())->Menu();
    rig.Frames(2);
    EXPECT_EQ(rig.Engine().SceneName(), "Menu");
    EXPECT_TRUE(rig.Shown("chooseSide"));
}

TEST(MenuTutorial, WithoutTheTutorialsSceneTheButtonSaysItIsNotThereYet) {
    // A run whose tutorial scene is missing: the menu built on an engine of its own, with the
    // services the menu's parts ask for.
    af::test::ScratchFolder scratch;
    // The folder is declared before the engine and so is destroyed after it, when the preferences
    // file inside is no longer in use.
    af::Engine engine{af::EngineSettings{.dataFolder = scratch.Path(), .fixedFrameTime = app::ScriptedFrameTime}};
    engine.AddService<af::InputSystem>();
    engine.AddService<af::Prefs>(scratch / "prefs.sqlite");
    engine.AddService<af::PictureStore>();
    MenuSceneOptions options{ARMORFALL_TEST_ASSETS, scratch.Path()};
    // Only the menu's scene is registered on this engine, so the tutorial's name leads nowhere,
    // and that is what the button has to notice.
    RegisterMenuScene(engine, options);
    engine.LoadScene(MenuSceneName);
    engine.Frame(app::ScriptedFrameTime);
    ASSERT_NE(MenuManager::instance(engine), nullptr);
    // The widgets come as a list, checked for being empty before its front is used.
    auto found = app::FindWidgets(engine, "tutorialButton");
    ASSERT_FALSE(found.empty());
    // The button stays on the screen but takes no taps, and its line of text says why.
    EXPECT_FALSE(found.front()->GetComponent<af::ButtonWidget>()->interactable);
    EXPECT_NE(app::FindWidgets(engine, "tutorialButton/Line").front()->GetComponent<af::Label>()->Text().find(
                  "Not available yet"),
              std::string::npos);
}

TEST(MenuMultiplayer, ThePreparationScreenOpensTheWaitingRoomInsteadOfABattleButton) {
    MenuRig rig;
    rig.ChooseSide();
    // The second round shows that the first left nothing behind: the room has to be created anew
    // and the countdown must start from the top again.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "the first opening" : "a later opening");
        ASSERT_TRUE(rig.Tap("multiplayerButton"));
        EXPECT_EQ(rig.Record().currentGameMode, GameMode::Multiplayer);
        EXPECT_TRUE(rig.Shown("prepare"));
        // There is no button to start with here. The countdown line takes its place.
        EXPECT_FALSE(rig.Shown("battleButton"));
        EXPECT_TRUE(rig.Shown("prepareTimer"));
        // The waiting room connects (to a room inside the client here), creates the room and
        // counts down; the player counts into its side.
        rig.Frames(5);
        const af::net::Client& client = rig.Engine().RequireService<MultiplayerService>().Client();
        ASSERT_TRUE(client.InRoom());
        // Searching backwards from position 0 can match only at the start of the text, so this is
        // a test for a prefix. "00:5" accepts 50 to 59 seconds: the countdown from a minute has
        // begun, and the exact second does not matter.
        EXPECT_EQ(rig.Text("prepareTimer").rfind("To Start \n\n00:5", 0), 0u) << rig.Text("prepareTimer");
        EXPECT_EQ(rig.Text("multiPlayerScreen/teamAlliesAmount"), "Team 1: 1/8");
        EXPECT_EQ(rig.Text("multiPlayerScreen/teamGermanyAmount"), "Team 2: 0/8");
        // Leaving the preparation screen leaves the room; a mission's preparation in between has
        // its battle button and no multiplayer line.
        rig.Tap("prepare/backButton");
        EXPECT_FALSE(rig.Shown("multiPlayerScreen"));
        // The screen is gone at once, while leaving the room is given two frames.
        rig.Frames(2);
        EXPECT_FALSE(client.InRoom());
        rig.Tap("missonsButton");
        rig.Tap("LevelButton:0");
        EXPECT_TRUE(rig.Shown("battleButton"));
        EXPECT_FALSE(rig.Shown("prepareTimer"));
        rig.Tap("prepare/backButton");
        rig.Tap("missions/backButton");
    }
}

TEST(MenuReminder, EveryVisitOfTheMenuSchedulesTheReminderADayAheadReplacingTheLast) {
    MenuRig rig;
    auto* prefs = rig.Engine().Service<af::Prefs>();
    ASSERT_NE(prefs, nullptr);
    // Taken after the menu has opened, so the reminder was set slightly earlier than this.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_EQ(prefs->GetString(af::Notifications::TitleKey), "World at war!");
    EXPECT_EQ(prefs->GetString(af::Notifications::MessageKey), "Battle is waiting!");
    const long long due = std::stoll(prefs->GetString(af::Notifications::DueKey));
    // 86400 seconds are 24 hours. The tolerance of 5 covers the time between opening the menu and
    // reading the clock.
    EXPECT_NEAR(static_cast<double>(due), static_cast<double>(now + 86400), 5.0);

    rig.runtime.OpenMenu();
    rig.Frames(2);
    // The new menu brings a holder of its own, and one of the two must go, or each visit would add
    // another.
    EXPECT_EQ(rig.Engine().FindAll<Vex_Notifications>().size(), 1u) << "the second menu's holder removed itself";
    const long long again = std::stoll(prefs->GetString(af::Notifications::DueKey));
    // Both visits may fall within the same second, so an equal time is accepted. An earlier one is
    // not.
    EXPECT_GE(again, due) << "the new reminder replaces the first";
}

// From the menu to an online round: the waiting room counts down, the room's map loads, the
// player's tank and the bots stand (alone in the room: five bots on its side, six on the
// other) and the round runs. The room is one inside the client.
TEST(MenuMultiplayer, TheWaitingRoomLeadsIntoTheRoomsBattle) {
    // The settings are put in place while the game is being set up, before the multiplayer button
    // can ask for the service. One second of matchmaking instead of the usual wait keeps the test
    // short.
    MenuRig rig([](app::GameRuntime& runtime) {
        MultiplayerSettings online;
        online.offline = true;
        online.matchmakingSeconds = 1;
        EnsureMultiplayerService(runtime.Engine(), online);
    });
    rig.ChooseSide();
    ASSERT_TRUE(rig.Tap("multiplayerButton"));
    MultiplayerManager* round = nullptr;
    // Runs until the round is going and gives up after 600 passes, so a room that never starts
    // fails the test instead of hanging it. The manager is asked for anew each time because there
    // is none until the battle's scene has loaded.
    for (int frame = 0; frame < 600 && !(round && round->go); ++frame) {
        rig.Frames();
        round = MultiplayerManager::instance(rig.Engine());
    }
    ASSERT_TRUE(round && round->go);
    const af::net::Client& client = rig.Engine().RequireService<MultiplayerService>().Client();
    // The map is the room's choice and not the test's, so the scene is compared with what the
    // room's properties say.
    EXPECT_EQ(rig.Engine().SceneName(), client.CurrentRoom()->customProperties.GetString(RoomProperty::MapKey));
    // Twelve tanks are six a side: the player and five bots against six bots.
    ASSERT_EQ(round->allTanks.size(), 12u);
    EXPECT_EQ(round->GetNumbersOfBots(Tank::AllyType::AntiNazy), 5);
    EXPECT_EQ(round->GetNumbersOfBots(Tank::AllyType::Nazy), 6);
}
