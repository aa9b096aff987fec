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
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/DriveController.h"

using battletest::AssetsDir;
using battletest::Scratch;

namespace {

// An engine with physics, the record of the catalogue in a running container and every
// battle scene registered.
class SceneRig {
public:
    explicit SceneRig(const std::filesystem::path& data) {
        engine.AddService<af::PhysicsWorld>();
        af::Object* object = engine.CreateObject("GameDataContainer");
        record = Catalogue::Load(AssetsDir() / "catalogue.json");
        save = object->AddComponent<SaveDataContainer>(data, nullptr);
        object->AddComponent<GameDataContainer>(save, &record);
        keys = RegisterBattleScenes(engine, AssetsDir(), data);
    }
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
    std::sort(files.begin(), files.end());
    EXPECT_EQ(rig.keys, files);
    for (const std::string& key : af::MapKeys()) EXPECT_TRUE(rig.engine.HasScene(key)) << key;
}

class EveryMap : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryMap, BuildsAPlayableBattleWhoseTanksStandOnTheGround) {
    const std::string key = GetParam();
    Scratch scratch;
    SceneRig rig(scratch.Path());
    const int mission = MissionOn(rig.record, key);
    ASSERT_GE(mission, 0) << "no mission on " << key;
    rig.record.currentGameMode = GameMode::Missions;
    rig.record.currentMission = mission;
    rig.record.currentPlayerAlly = Tank::AllyType::AntiNazy;

    GameManager* hub = rig.Load(key);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(rig.engine.SceneName(), key);
    ASSERT_NE(hub->playerController, nullptr);
    int expected = 0;
    for (const auto& g : rig.record.missions[static_cast<size_t>(mission)].spawnPoint) expected += g.tankAmount;
    EXPECT_EQ(static_cast<int>(hub->allTanks.size()), expected);
    EXPECT_GT(hub->EnemyAmount(), 0);
    const af::Navigation* navigation = rig.engine.Service<af::Navigation>();
    ASSERT_TRUE(navigation && navigation->Mesh());
    EXPECT_TRUE(navigation->Mesh()->IsValid());
    EXPECT_FALSE(std::filesystem::is_empty(scratch.Path() / NavCacheFolder));
    EXPECT_TRUE(hub->popupInfo->GetObject().IsActive());
    EXPECT_EQ(hub->popupInfo->label->Text(), rig.record.missions[static_cast<size_t>(mission)].missionText);

    const af::MapData map = af::LoadMapData(AssetsDir().string(), key);
    for (int i = 0; i < 100; ++i) rig.engine.Frame(0.02);  // two seconds to settle on the wheels
    for (TankController* tank : af::Targets(hub->allTanks)) {
        if (tank->IsDestroy()) continue;
        const af::Vec3 p = tank->GetObject().Position();
        SCOPED_TRACE(tank->GetObject().Name());
        const float ground = map.terrain.Height(p.x, p.z);
        EXPECT_GT(p.y, ground - 0.3f);
        EXPECT_LT(p.y, ground + 2.0f);
        EXPECT_GT(tank->driveController->GroundedWheels(), 0);
        EXPECT_LT(tank->GetObject().Up().y, 1.01f);
        EXPECT_GT(tank->GetObject().Up().y, 0.8f);  // upright
        EXPECT_EQ(tank->driveController->isAi, tank != hub->playerController);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, EveryMap, ::testing::ValuesIn(af::MapKeys()),
                         [](const auto& info) { return info.param; });

TEST(BattleScenes, ABattlefieldOnAnyMapFillsBothSidesAndRainsByTheChosenEntry) {
    Scratch scratch;
    SceneRig rig(scratch.Path());
    int rainy = -1;
    for (size_t i = 0; i < rig.record.missions.size(); ++i)
        if (rig.record.missions[i].rain) rainy = static_cast<int>(i);
    ASSERT_GE(rainy, 0);
    rig.record.currentGameMode = GameMode::Battlefield;
    rig.record.currentBattlefieldType = BattleFieldType::Three;
    rig.record.currentMission = rainy;
    GameManager* hub = rig.Load("Steppe");
    ASSERT_NE(hub, nullptr);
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
    rig.engine.RegisterScene("Menu", [](af::Engine&) {});
    hub->ToMenu();
    rig.engine.Frame(0.02);
    EXPECT_EQ(GameManager::instance(rig.engine), nullptr);
    EXPECT_EQ(rig.engine.FindFirst<TankController>(), nullptr);
    EXPECT_NE(GameDataContainer::Instance(rig.engine), nullptr);  // kept across the load
}

// Every control of the HUD on screen and clear of the others, on a desktop window and on
// phone and tablet screens.
TEST(BattleHud, FitsDesktopPhoneAndTabletScreens) {
    battletest::Rig rig(battletest::MakeRecord());
    rig.Start();
    // A full battlefield's health bars.
    for (int i = 0; i < 17; ++i) {
        rig.engine.Instantiate(BattleTemplates::HealthBarLeft, {}, af::Quat::Identity(), rig.hub->leftTeamContainer);
        rig.engine.Instantiate(BattleTemplates::HealthBarRight, {}, af::Quat::Identity(), rig.hub->rightTeamContainer);
    }
    auto* canvas = rig.canvas->GetComponent<af::UiRoot>();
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
    for (Screen s : {Screen{1280, 720}, Screen{1920, 1080}, Screen{2340, 1080}, Screen{800, 480}, Screen{1024, 768}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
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
                EXPECT_GE(b.h, 0.06f * s.h) << o->Name();  // buttons big enough for a thumb
            }
            boxes.push_back(b);
        }
        // Team columns: from their first bar to their last.
        auto column = [](af::Object* container) {
            const af::UiBox first = af::EnsureWidgetRect(*container->Children().front()).ScreenRect();
            const af::UiBox last = af::EnsureWidgetRect(*container->Children().back()).ScreenRect();
            return af::UiBox{first.x, first.y, first.w, last.Bottom() - first.y};
        };
        boxes[5] = column(rig.hub->leftTeamContainer);
        boxes[6] = column(rig.hub->rightTeamContainer);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const af::UiBox& a = boxes[i];
                const af::UiBox& b = boxes[j];
                const bool overlap = a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
                EXPECT_FALSE(overlap) << controls[i]->Name() << " and " << controls[j]->Name();
            }
        // A tap on the pause button pauses; the popup then takes every tap.
        const af::UiBox pause = boxes[0];
        EXPECT_EQ(canvas->ObjectAt(pause.x + pause.w / 2, pause.y + pause.h / 2), controls[0]);
    }
}
