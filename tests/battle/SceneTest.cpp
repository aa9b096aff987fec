// Whole battle scenes built from the shipped maps, run headless: the tanks spawn, stand on the
// ground and fight; the HUD fits a desktop window and phone screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BattleRig.h"
#include "platform/nav/Navigation.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/PopupPanel.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/MapData.h"
#include "game/data/TextTrim.h"
#include "platform/visual/ParticleEmitter.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/DriveController.h"

using battletest::AssetsDir;
using battletest::Scratch;

namespace {

// An engine with physics, the record of the catalogue in a running container and every
// battle scene registered.
class SceneRig {
public:
    // The containers are set up before the battle scenes are registered, and the record is filled
    // before its address is handed over. Tests then edit the record in place, between construction
    // and Load, and the battle sees the change; for that reason a SceneRig must not be moved. The
    // data folder takes both the save and the navigation cache, which keeps runs apart.
    explicit SceneRig(const std::filesystem::path& data) {
        engine.AddService<af::PhysicsWorld>();
        af::Object* object = engine.CreateObject("GameDataContainer");
        record = Catalogue::Load(AssetsDir() / "catalogue.json");
        save = object->AddComponent<SaveDataContainer>(data, nullptr);
        object->AddComponent<GameDataContainer>(save, &record);
        keys = RegisterBattleScenes(engine, AssetsDir(), data);
    }
    // Mode, mission and side have to be set in the record before this call. A failed load is
    // reported with EXPECT because ASSERT can't be used in a function that returns a value;
    // callers check the pointer for null themselves.
    GameManager* Load(const std::string& key) {
        EXPECT_TRUE(engine.LoadScene(key));
        engine.Frame(0.02);  // the scene is built at the end of this frame
        engine.Frame(0.02);  // and starts in this one
        return GameManager::instance(engine);
    }

    af::Engine engine;
    PlayerData record;
    SaveDataContainer* save = nullptr;
    std::vector<std::string> keys;
};

// Keys are compared trimmed. When several missions share a map the first one is returned, and -1
// means that none uses it.
int MissionOn(const PlayerData& record, const std::string& key) {
    for (size_t i = 0; i < record.missions.size(); ++i)
        if (TrimText(record.missions[i].mapKey) == key) return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(BattleScenes, OneIsRegisteredPerMapFile) {
    Scratch scratch;
    SceneRig rig(scratch.Path());
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(AssetsDir() / "maps")) files.push_back(e.path().stem().string());
    // A directory is listed in no particular order, so the names are sorted; the registered keys
    // are expected in that same order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(rig.keys, files);
    // This looks from the other side: a map key known to the platform but without a scene would go
    // unnoticed by the comparison above.
    for (const std::string& key : af::MapKeys()) EXPECT_TRUE(rig.engine.HasScene(key)) << key;
}

// The parameter is a map key, so a failure names the map it happened on.
class EveryMap : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryMap, BuildsAPlayableBattleWhoseTanksStandOnTheGround) {
    const std::string key = GetParam();
    Scratch scratch;
    SceneRig rig(scratch.Path());
    const int mission = MissionOn(rig.record, key);
    // The index is cast to size_t further down, where -1 would become a huge position, so the test
    // stops here.
    ASSERT_GE(mission, 0) << "no mission on " << key;
    rig.record.currentGameMode = GameMode::Missions;
    rig.record.currentMission = mission;
    rig.record.currentPlayerAlly = Tank::AllyType::AntiNazy;

    GameManager* hub = rig.Load(key);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(rig.engine.SceneName(), key);
    ASSERT_NE(hub->playerController, nullptr);
    // The expected number is the sum over the mission's spawn points: points of 3 and 4 tanks
    // would make 7. The player's own tank is part of that sum and not an extra.
    int expected = 0;
    for (const auto& g : rig.record.missions[static_cast<size_t>(mission)].spawnPoint) expected += g.tankAmount;
    EXPECT_EQ(static_cast<int>(hub->allTanks.size()), expected);
    // An enemy count of zero is what wins a battle, so a playable one has to start above it.
    EXPECT_GT(hub->EnemyAmount(), 0);
    const af::Navigation* navigation = rig.engine.Service<af::Navigation>();
    // The short circuit keeps Mesh() from being called on a missing service, and the lines below
    // rely on both being there.
    ASSERT_TRUE(navigation && navigation->Mesh());
    EXPECT_TRUE(navigation->Mesh()->IsValid());
    // Building the scene also writes the navigation mesh to its cache, here inside the scratch
    // folder.
    EXPECT_FALSE(std::filesystem::is_empty(scratch.Path() / NavCacheFolder));
    EXPECT_TRUE(hub->popupInfo->GetObject().IsActive());
    EXPECT_EQ(hub->popupInfo->label->Text(), rig.record.missions[static_cast<size_t>(mission)].missionText);

    // The map is read again, independently of the scene, so the tanks are measured against the
    // terrain in the file.
    const af::MapData map = af::LoadMapData(AssetsDir().string(), key);
    for (int i = 0; i < 100; ++i) rig.engine.Frame(0.02);  // two seconds to settle on the wheels
    for (TankController* tank : af::Targets(hub->allTanks)) {
        // The battle is running during those two seconds, so a tank may already be destroyed; a
        // wreck isn't held to these rules.
        if (tank->IsDestroy()) continue;
        const af::Vec3 p = tank->GetObject().Position();
        SCOPED_TRACE(tank->GetObject().Name());
        // The ground is taken under the tank's own x and z. With a height of 10 there, the tank
        // has to be between 9.7 and 12: lower means it sank in, higher that it hangs in the air.
        const float ground = map.terrain.Height(p.x, p.z);
        EXPECT_GT(p.y, ground - 0.3f);
        EXPECT_LT(p.y, ground + 2.0f);
        EXPECT_GT(tank->driveController->GroundedWheels(), 0);
        // The y of a unit up vector is the cosine of the tilt, so 0.8 allows about 37 degrees on a
        // slope. The upper limit leaves room for rounding and catches a vector that is no longer
        // of unit length.
        EXPECT_LT(tank->GetObject().Up().y, 1.01f);
        EXPECT_GT(tank->GetObject().Up().y, 0.8f);  // upright
        // The player's tank is the one not driven by the AI; a second such tank would stand idle.
        EXPECT_EQ(tank->driveController->isAi, tank != hub->playerController);
    }
}

// Map keys become test names, so they must be unique and made of letters, digits and underscores,
// as the test library requires.
INSTANTIATE_TEST_SUITE_P(Maps, EveryMap, ::testing::ValuesIn(af::MapKeys()),
                         [](const auto& info) { return info.param; });

TEST(BattleScenes, ABattlefieldOnAnyMapFillsBothSidesAndRainsByTheChosenEntry) {
    Scratch scratch;
    SceneRig rig(scratch.Path());
    // The last mission with rain is kept. The map loaded below is chosen separately, so the rain
    // has to come from the chosen entry and not from the map.
    int rainy = -1;
    for (size_t i = 0; i < rig.record.missions.size(); ++i)
        if (rig.record.missions[i].rain) rainy = static_cast<int>(i);
    ASSERT_GE(rainy, 0);
    rig.record.currentGameMode = GameMode::Battlefield;
    rig.record.currentBattlefieldType = BattleFieldType::Three;
    rig.record.currentMission = rainy;
    GameManager* hub = rig.Load("Steppe");
    ASSERT_NE(hub, nullptr);
    // Sixteen tanks with eight enemies leave eight on the player's side, the player included.
    EXPECT_EQ(hub->allTanks.size(), 16u);
    EXPECT_EQ(hub->EnemyAmount(), 8);
    EXPECT_EQ(hub->popupInfo->label->Text(), "FIGHT!");
    af::Object* shower = rig.engine.Find("Rain");
    ASSERT_NE(shower, nullptr);
    auto* rain = shower->GetComponent<af::ParticleEmitter>();
    ASSERT_NE(rain, nullptr);
    EXPECT_FLOAT_EQ(rain->intensity, 0.5f);
}

TEST(BattleScenes, LeavingForTheMenuTakesTheBattleDown) {
    Scratch scratch;
    SceneRig rig(scratch.Path());
    rig.record.currentGameMode = GameMode::Battlefield;
    GameManager* hub = rig.Load("Village");
    ASSERT_NE(hub, nullptr);
    // The menu is registered as an empty scene, so whatever is found after the load was left over
    // from the battle.
    rig.engine.RegisterScene("Menu", [](af::Engine&) {});
    hub->ToMenu();
    rig.engine.Frame(0.02);
    // The hub pointer is dead after the frame, so the manager is looked up again through the
    // engine.
    EXPECT_EQ(GameManager::instance(rig.engine), nullptr);
    EXPECT_EQ(rig.engine.FindFirst<TankController>(), nullptr);
    EXPECT_NE(GameDataContainer::Instance(rig.engine), nullptr);  // kept across the load
}

// Every control of the HUD on screen and clear of the others, on a desktop window and on
// phone and tablet screens, down to a small phone's 800x360; many bars fold into a strip.
TEST(BattleHud, FitsDesktopPhoneAndTabletScreens) {
    battletest::Rig rig(battletest::MakeRecord());
    rig.Start();
    // A full battlefield's health bars.
    for (int i = 0; i < 17; ++i) {
        rig.engine.Instantiate(BattleTemplates::HealthBarLeft, {}, af::Quat::Identity(), rig.hub->leftTeamContainer);
        rig.engine.Instantiate(BattleTemplates::HealthBarRight, {}, af::Quat::Identity(), rig.hub->rightTeamContainer);
    }
    rig.Frames(1);  // the columns see how many bars they hold
    auto* canvas = rig.canvas->GetComponent<af::UiRoot>();
    // The order matters below: 0 to 4 are the buttons, which have a minimum height, and 5 and 6
    // are the last bar of each team, which are later replaced by the whole column.
    std::vector<af::Object*> controls = {&rig.gui->pauseButton->GetObject(),
                                         &rig.hub->simpleAmmoButton->GetObject(),
                                         &rig.hub->additionalAmmoButton->GetObject(),
                                         &rig.hub->repairButton->GetObject(),
                                         rig.engine.Find("FireButton"),
                                         rig.hub->leftTeamContainer->Children().back(),
                                         rig.hub->rightTeamContainer->Children().back()};
    struct Screen {
        float w, h;
    };
    for (Screen s : {Screen{1280, 720}, Screen{1920, 1080}, Screen{2340, 1080}, Screen{800, 480}, Screen{1024, 768},
                     Screen{800, 360}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
        // The draw list is built for this screen before any rectangle is read, so the boxes below
        // belong to this size and not to the one before.
        EXPECT_FALSE(canvas->BuildDrawList(s.w, s.h).empty());
        std::vector<af::UiBox> boxes;
        for (size_t i = 0; i < controls.size(); ++i) {
            af::Object* o = controls[i];
            ASSERT_NE(o, nullptr);
            const af::UiBox b = af::EnsureWidgetRect(*o).ScreenRect();
            EXPECT_GE(b.x, 0) << o->Name();
            EXPECT_GE(b.y, 0) << o->Name();
            EXPECT_LE(b.Right(), s.w) << o->Name();
            EXPECT_LE(b.Bottom(), s.h) << o->Name();
            if (i < 5) {
                // On the 360 pixel screen this asks for at least 21.6 pixels, on 1080 for 64.8.
                EXPECT_GE(b.h, 0.06f * s.h) << o->Name();  // buttons big enough for a thumb
            }
            boxes.push_back(b);
        }
        // Team columns: the box round all their bars (tiles, once folded).
        auto column = [](af::Object* container) {
            // The box starts from the first bar, so the container must hold at least one.
            af::UiBox box = af::EnsureWidgetRect(*container->Children().front()).ScreenRect();
            for (af::Object* bar : container->Children()) {
                const af::UiBox b = af::EnsureWidgetRect(*bar).ScreenRect();
                // The far edges are worked out before x and y move. A box from 10 to 30 joined
                // with a bar from 5 to 15 must become 5 to 30, width 25; moving x first would pull
                // the right edge in to 25.
                const float right = std::max(box.Right(), b.Right()), bottom = std::max(box.Bottom(), b.Bottom());
                box.x = std::min(box.x, b.x), box.y = std::min(box.y, b.y);
                box.w = right - box.x, box.h = bottom - box.y;
            }
            return box;
        };
        // The last bar alone was enough for the screen edges, but another bar of the column could
        // still cover a button, so the overlap check uses the full extent.
        boxes[5] = column(rig.hub->leftTeamContainer);
        boxes[6] = column(rig.hub->rightTeamContainer);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const af::UiBox& a = boxes[i];
                const af::UiBox& b = boxes[j];
                // The comparisons are strict, so boxes that merely share an edge, such as 0 to 100
                // and 100 to 150, don't overlap.
                const bool overlap = a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
                EXPECT_FALSE(overlap) << controls[i]->Name() << " and " << controls[j]->Name();
            }
        // A tap on the pause button pauses; the popup then takes every tap.
        const af::UiBox pause = boxes[0];
        // The middle of the button must hit the button itself; a transparent widget lying over it
        // would take the tap and show up here.
        EXPECT_EQ(canvas->ObjectAt(pause.x + pause.w / 2, pause.y + pause.h / 2), controls[0]);
        // Seventeen bars a side are tiles five to a row: four rows, not seventeen.
        EXPECT_LT(boxes[5].h, 0.4f * s.h);
        EXPECT_LT(boxes[6].h, 0.4f * s.h);
    }
}

// No word of the HUD, its popups included, is drawn smaller than 11 pixels, on the smallest
// screen we play on as on a desktop.
TEST(BattleHud, ItsTextIsElevenPixelsOrMoreOnASmallPhone) {
    battletest::Rig rig(battletest::MakeRecord());
    rig.Start();
    for (int i = 0; i < 3; ++i)
        rig.engine.Instantiate(BattleTemplates::HealthBarLeft, {}, af::Quat::Identity(), rig.hub->leftTeamContainer);
    // All three popups are opened together so that one draw list holds their words. The "not
    // saved" line is switched on by hand, since no save has failed here.
    rig.gui->winPopup->Open(true, true);
    rig.gui->notSavedWin->GetObject().SetActive(true);
    rig.gui->losePopup->Open(true, true);
    rig.gui->pausePopup->Open(true, true);
    auto* canvas = rig.canvas->GetComponent<af::UiRoot>();
    for (auto [w, h] : {std::pair{800.0f, 360.0f}, std::pair{1280.0f, 720.0f}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
        int texts = 0;
        for (const af::UiDrawCommand& c : canvas->BuildDrawList(w, h)) {
            if (c.kind != af::UiDrawKind::Text) continue;
            ++texts;
            // Text that fits itself to its box may shrink to its minimum, so the smaller size is
            // judged: 20 pixels with a minimum of 9 counts as 9 and fails. Other text keeps its
            // font size.
            const float smallest = c.bestFit ? std::min(c.fontPixels, c.minFontPixels) : c.fontPixels;
            std::string words;
            for (const af::UiTextRun& run : c.runs) words += run.text;
            EXPECT_GE(smallest, 11.0f) << words;
        }
        // An empty draw list would pass the loop without a single check, so the number of texts is
        // tested too.
        EXPECT_GT(texts, 20) << "the popups' words are drawn";
    }
}

// The result popups: their parts in one column, the buttons centred side by side in one row,
// and a button that goes (the doubling, once used) leaves no hole.
TEST(BattleHud, ResultPopupsCentreTheirButtonsInOneRow) {
    battletest::Rig rig(battletest::MakeRecord());
    rig.Start();
    auto* canvas = rig.canvas->GetComponent<af::UiRoot>();
    auto rect = [](const af::ButtonWidget* b) { return af::EnsureWidgetRect(b->GetObject()).ScreenRect(); };
    // The buttons are passed in the order they should stand from left to right. A caller may have
    // hidden one since the last layout, so the list is rebuilt before positions are read.
    auto check = [&](PopupPanel* popup, std::vector<af::ButtonWidget*> buttons, const char* what) {
        SCOPED_TRACE(what);
        canvas->BuildDrawList(1280, 720);
        const af::UiBox panel = af::EnsureWidgetRect(*popup->GetObject().FindChild("Panel")).ScreenRect();
        float left = 1e9f, right = -1e9f;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const af::UiBox b = rect(buttons[i]);
            EXPECT_NEAR(b.y, rect(buttons[0]).y, 0.01f) << "one row";
            if (i > 0) {
                EXPECT_GT(b.x, rect(buttons[i - 1]).Right()) << "side by side, in order";
            }
            EXPECT_GE(b.x, panel.x);
            EXPECT_LE(b.Right(), panel.Right());
            EXPECT_LE(b.Bottom(), panel.Bottom());
            left = std::min(left, b.x), right = std::max(right, b.Right());
        }
        // The span of the whole row is centred, not each button: a row from 400 to 880 has its
        // middle at 640, which must be the middle of the panel to within half a pixel.
        EXPECT_NEAR((left + right) / 2, panel.x + panel.w / 2, 0.5f) << "centred";
    };
    rig.gui->winPopup->Open(true, true);
    rig.gui->doubleRewardButton->GetObject().SetActive(true);
    check(rig.gui->winPopup, {rig.gui->doubleRewardButton, rig.gui->rateUButton, rig.gui->menuButton, rig.gui->nextButton},
          "victory");
    // The positions read here come from the layout that the check above has just made.
    const af::UiBox reward = af::EnsureWidgetRect(rig.gui->reward->GetObject()).ScreenRect();
    EXPECT_LT(reward.Bottom(), rect(rig.gui->menuButton).y) << "the reward above the buttons";
    const af::UiBox caption = af::EnsureWidgetRect(*rig.gui->reward->GetObject().Parent()->FindChild("RewardCaption")).ScreenRect();
    EXPECT_LE(caption.Right(), reward.x) << "\"Reward\" and the figure side by side, not over each other";
    // With the first and the last button gone, the remaining two have to close up and centre
    // again; keeping their old places would leave gaps at the ends.
    rig.gui->doubleRewardButton->GetObject().SetActive(false);
    rig.gui->nextButton->GetObject().SetActive(false);
    check(rig.gui->winPopup, {rig.gui->rateUButton, rig.gui->menuButton}, "victory, the offer used, no next");
    // One popup is closed before the next opens, so each is laid out and measured by itself.
    rig.gui->winPopup->Close();
    rig.gui->losePopup->Open(true, true);
    check(rig.gui->losePopup, {rig.gui->rateUsButtonLose, rig.gui->menuButtonLose, rig.gui->tryAgainButton}, "defeat");
    rig.gui->losePopup->Close();
    rig.gui->pausePopup->Open(true, true);
    // The restart button belongs to the popup itself, the others to the GUI, yet all four must
    // share one row.
    check(rig.gui->pausePopup,
          {rig.gui->resumeButtonPause, rig.gui->pausePopup->buttonRestart, rig.gui->menuButtonPause, rig.gui->rateUsButtonPause},
          "pause");
}
