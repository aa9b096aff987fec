#include <gtest/gtest.h>

#include <filesystem>

#include "game/app/GameRuntime.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"

namespace fs = std::filesystem;

TEST(Runtime, ABattlefieldBattleStartsWithBothSidesOnTheMap) {
    fs::path dir = fs::temp_directory_path() / "af-runtime-test";
    fs::remove_all(dir);
    {
        app::GameRuntime runtime({.dataFolder = dir, .assetFolder = ARMORFALL_TEST_ASSETS, .seed = 7,
                                  .fixedFrameTime = 0.02});
        std::string map = runtime.StartBattle({.mode = GameMode::Battlefield, .size = BattleFieldType::One,
                                               .map = "Steppe"});
        ASSERT_EQ(map, "Steppe");
        for (int i = 0; i < 100; ++i) runtime.Engine().Frame(0.02);
        const GameManager* hub = GameManager::instance(runtime.Engine());
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(runtime.Engine().SceneName(), "Steppe");
        EXPECT_EQ(hub->allTanks.size(), 4u);
        EXPECT_EQ(hub->EnemyAmount(), 2);
        ASSERT_NE(hub->playerController, nullptr);
        EXPECT_FALSE(hub->playerController->IsDestroy());
        runtime.Quit();
    }
    EXPECT_TRUE(fs::exists(dir / "ArmorfallVex_v_0_1.dat")) << "the quit steps save the progress";
    fs::remove_all(dir);
}
