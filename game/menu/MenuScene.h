#pragma once
// The menu scene, "Menu": where the game starts and every battle returns. Its screens (side,
// mode, mission list, battlefield sizes, the garage's shop, upgrades and crew, the preparation
// screen with its shops), their popups, the loading screen, and the garage's small 3D world with
// the turning stand, all wired into one MenuManager; on the mode screen the reward features (the
// daily reward, the lucky wheel, the privacy and share buttons), on the first screen the
// cross-promotion banner. Widgets carry the names of the fields they
// fill ("allyTeamButton", "battleButton"); repeated blocks add their key ("ShopBlock:Tiger",
// "UpgradeItem:armor", "LevelButton:3", "CrewMemberInfo:Driver"), so scripts and tests find them
// (docs/ui.md).
#include <filesystem>

#include "game/rewards/DailyRewardTable.h"
#include "game/rewards/SpinWheelSetup.h"

namespace af {
class Engine;
}

class MenuManager;

struct MenuSceneOptions {
    std::filesystem::path assetsDir;  // the catalogue, when no data container runs yet
    std::filesystem::path dataDir;    // the save file, likewise
    // The reward features' authored tables (RegisterMenuScene reads them from assetsDir).
    Vex::Plugins::DailyReward::DailyRewardTable dailyReward;
    Vex::Plugins::RewardSpin::SpinWheelData spinWheel;
};

inline constexpr const char* MenuSceneName = "Menu";
inline constexpr const char* ShopBlockTemplate = "Prefabs/UI/ShopBlock";

// Registers the scene and the shop block's template; reads the reward features' authored
// tables (throws af::DataError naming the file and the key).
void RegisterMenuScene(af::Engine& engine, MenuSceneOptions options);

// Builds the menu into the engine's current objects; the template must be registered. Uses the
// running data container's record, or makes a container from the catalogue and a save
// component in `dataDir` when none runs (the menu built on its own).
MenuManager* BuildMenuScene(af::Engine& engine, const MenuSceneOptions& options);
