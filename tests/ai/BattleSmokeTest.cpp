// A headless battlefield battle on a real map with the real tank templates: the computer tanks
// patrol, find the other side, chase, attack and hit through the kit's controls alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "game/ai/StatePatternEnemy.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/scenes/BattleScene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

bool AnyTankHit(const GameManager& gm) {
    for (const TankController* t : af::Targets(gm.allTanks))
        if (t->CurrentArmor() < t->_baseArmor) return true;
    return false;
}

TEST(BattleSmoke, ComputerTanksFindTheOtherSideAndHitIt) {
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("armorfall-ai-battle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    {
        af::Engine engine({.dataFolder = scratch, .fixedFrameTime = 0.02});
        engine.AddService<af::PhysicsWorld>();
        RegisterBattleScenes(engine, ARMORFALL_TEST_ASSETS, scratch);
        ASSERT_TRUE(engine.LoadScene("Steppe"));
        engine.Frame(0.02);  // the scene is built; the battle starts at its first frame
        GameManager* gm = GameManager::instance(engine);
        ASSERT_NE(gm, nullptr);
        gm->playerData->currentGameMode = GameMode::Battlefield;
        gm->playerData->currentBattlefieldType = BattleFieldType::Two;

        std::set<std::string> states;
        bool hit = false;
        for (int frame = 0; frame < 90 * 50 && !hit; ++frame) {  // at most 90 s of battle
            engine.Frame(0.02);
            for (StatePatternEnemy* brain : engine.FindAll<StatePatternEnemy>()) states.insert(brain->curState);
            hit = AnyTankHit(*gm);
        }
        EXPECT_EQ(gm->allTanks.size(), 8u) << "4 a side";
        EXPECT_TRUE(states.count("chaseState"));
        EXPECT_TRUE(states.count("attackState"));
        EXPECT_TRUE(hit) << "no tank was hit";
    }
    af::Log::SetMinimumLevel(af::LogLevel::Info);
    std::filesystem::remove_all(scratch);
}

} // namespace
