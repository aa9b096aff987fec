/*
 * Starts the game's runtime inside the test, without a window, on a temporary data folder, and
 * drives it frame by frame. One test plays a short battle and quits, one makes a button's handler
 * fail, and one gives the runtime a catalogue it must refuse. In the first two the runtime lives
 * in an inner block, so it is destroyed before its folder is examined or deleted. Quit() is called
 * while the engine still exists, because that is when progress is saved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/app/ErrorNotice.h"
#include "game/app/GameRuntime.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/UiRoot.h"

namespace fs = std::filesystem;

TEST(Runtime, ABattlefieldBattleStartsWithBothSidesOnTheMap) {
    fs::path dir = fs::temp_directory_path() / ("af-runtime-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        app::GameRuntime runtime({.dataFolder = dir, .assetFolder = ARMORFALL_TEST_ASSETS, .seed = 7,
                                  .fixedFrameTime = 0.02});
        std::string map = runtime.StartBattle({.mode = GameMode::Battlefield, .size = BattleFieldType::One,
                                               .map = "Steppe"});
        ASSERT_EQ(map, "Steppe");
        // A hundred frames of 0.02 seconds are two seconds of play, in which the battle's scene
        // comes up and both sides appear.
        for (int i = 0; i < 100; ++i) runtime.Engine().Frame(0.02);
        const GameManager* hub = GameManager::instance(runtime.Engine());
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(runtime.Engine().SceneName(), "Steppe");
        // Size One puts two tanks on a side: four in all, the player's included, of which two are
        // enemies.
        EXPECT_EQ(hub->allTanks.size(), 4u);
        EXPECT_EQ(hub->EnemyAmount(), 2);
        ASSERT_NE(hub->playerController, nullptr);
        EXPECT_FALSE(hub->playerController->IsDestroy());
        runtime.Quit();
    }
    EXPECT_TRUE(fs::exists(dir / "ArmorfallVex_v_0_1.dat")) << "the quit steps save the progress";
    fs::remove_all(dir);
}

// A store that fails while a button runs: the player is told, the game goes on, the progress in
// memory is as it was.
TEST(Runtime, AStoreFailureInAButtonIsShownAndTheGameGoesOn) {
    fs::path dir = fs::temp_directory_path() / ("af-runtime-store-failure-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        app::GameRuntime runtime({.dataFolder = dir, .assetFolder = ARMORFALL_TEST_ASSETS, .seed = 7,
                                  .fixedFrameTime = 0.02});
        af::Engine& engine = runtime.Engine();
        runtime.Record().gold = 250;
        af::Object* canvas = engine.CreateObject("Shop");
        canvas->AddComponent<af::UiRoot>();
        af::Object* buy = engine.CreateObject("Buy", canvas);
        auto* button = buy->AddComponent<af::ButtonWidget>();
        button->onClick.Add([&] {
            // The gold is taken before the throw, so the test can tell whether a failed handler is
            // rolled back.
            runtime.Record().gold -= 100;
            throw af::PrefsError("cannot write a preference: database is locked");
        });
        engine.Frame(0.02);
        // Click() still returns true: the handler's exception is caught on the way and does not
        // reach the caller.
        ASSERT_TRUE(button->Click());
        for (int i = 0; i < 10; ++i) engine.Frame(0.02);
        ErrorNotice* notice = engine.FindFirst<ErrorNotice>();
        ASSERT_NE(notice, nullptr);
        // The notice puts the button's object name, "Buy", before the exception's own text.
        EXPECT_EQ(notice->Shown(), "the button 'Buy': cannot write a preference: database is locked");
        // 250 less 100 is 150: the change is not undone when the handler fails.
        EXPECT_FLOAT_EQ(runtime.Record().gold, 150) << "what the handler did before it failed stays in memory";
        // The cast drops a fraction of a frame, so five more are added to be certainly past the
        // end of the display time.
        for (int i = 0; i < static_cast<int>(ErrorNotice::ShowSeconds / 0.02f) + 5; ++i) engine.Frame(0.02);
        EXPECT_EQ(notice->Shown(), "") << "gone after a few seconds";
        runtime.Quit();
    }
    fs::remove_all(dir);
}

TEST(Runtime, AMissionOnAMapThatDoesNotExistStopsTheStartNamingTheFileAndTheKey) {
    const fs::path dir = fs::temp_directory_path() / ("af-runtime-mapkey-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The catalogue is changed in a copy, so the assets shared with other tests stay as they are.
    fs::copy(ARMORFALL_TEST_ASSETS, dir / "assets", fs::copy_options::recursive);
    const fs::path catalogue = dir / "assets" / "catalogue.json";
    // The reading stream is a temporary, closed when this statement ends, so the same file can be
    // truncated and rewritten below.
    nlohmann::json j = nlohmann::json::parse(std::ifstream(catalogue));
    // The blanks are deliberate. The message quotes "Atlantis" without them, so the key is trimmed
    // before it is looked up.
    j["missions"][3]["mapKey"] = " Atlantis ";
    std::ofstream(catalogue, std::ios::trunc) << j.dump(2);
    try {
        app::GameRuntime runtime({.dataFolder = dir / "data", .assetFolder = dir / "assets", .seed = 1,
                                  .fixedFrameTime = 0.02});
        // Records the failure without leaving the test, so the folder is still removed.
        ADD_FAILURE() << "the runtime started";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("catalogue.json: missions[3].mapKey: \"Atlantis\" names no map"), std::string::npos)
            << message;
        EXPECT_NE(message.find("Steppe"), std::string::npos) << "the maps there are: " << message;
    }
    fs::remove_all(dir);
}
