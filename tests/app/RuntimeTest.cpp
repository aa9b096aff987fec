#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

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
        ASSERT_NE(GameManager::instance, nullptr);
        EXPECT_EQ(runtime.Engine().SceneName(), "Steppe");
        EXPECT_EQ(GameManager::instance->allTanks.size(), 4u);
        EXPECT_EQ(GameManager::instance->EnemyAmount(), 2);
        ASSERT_NE(GameManager::instance->playerController, nullptr);
        EXPECT_FALSE(GameManager::instance->playerController->IsDestroy());
        runtime.Quit();
    }
    EXPECT_TRUE(fs::exists(dir / "ArmorfallVex_v_0_1.dat")) << "the quit steps save the progress";
    fs::remove_all(dir);
}

TEST(Runtime, AMissionOnAMapThatDoesNotExistStopsTheStartNamingTheFileAndTheKey) {
    const fs::path dir = fs::temp_directory_path() / "af-runtime-mapkey-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(ARMORFALL_TEST_ASSETS, dir / "assets", fs::copy_options::recursive);
    const fs::path catalogue = dir / "assets" / "catalogue.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(catalogue));
    j["missions"][3]["mapKey"] = " Atlantis ";
    std::ofstream(catalogue, std::ios::trunc) << j.dump(2);
    try {
        app::GameRuntime runtime({.dataFolder = dir / "data", .assetFolder = dir / "assets", .seed = 1,
                                  .fixedFrameTime = 0.02});
        ADD_FAILURE() << "the runtime started";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("catalogue.json: missions[3].mapKey: \"Atlantis\" names no map"), std::string::npos)
            << message;
        EXPECT_NE(message.find("Steppe"), std::string::npos) << "the maps there are: " << message;
    }
    fs::remove_all(dir);
}
