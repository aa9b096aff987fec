#pragma once
// The menu scene, "Menu": where the game starts and every battle returns. Its screens (side,
// mode, mission list, battlefield sizes, the garage's shop, upgrades and crew, the preparation
// screen with its shops), their popups, the loading screen, and the garage's small 3D world with
// the turning stand, all wired into one MenuManager. Widgets carry the names of the fields they
// fill ("allyTeamButton", "battleButton"); repeated blocks add their key ("ShopBlock:Tiger",
// "UpgradeItem:armor", "LevelButton:3", "CrewMemberInfo:Driver"), so scripts and tests find them
// (docs/ui.md).
#include <filesystem>

namespace af {
class Engine;
}

class MenuManager;

struct MenuSceneOptions {
    std::filesystem::path assetsDir;  // the catalogue, when no data container runs yet
    std::filesystem::path dataDir;    // the save file, likewise
};

inline constexpr const char* MenuSceneName = "Menu";
inline constexpr const char* ShopBlockTemplate = "Prefabs/UI/ShopBlock";

// Registers the scene and the shop block's template.
void RegisterMenuScene(af::Engine& engine, MenuSceneOptions options);

// Builds the menu into the engine's current objects; the template must be registered. Uses the
// running data container's record, or makes a container from the catalogue and a save
// component in `dataDir` when none runs (the menu built on its own).
MenuManager* BuildMenuScene(af::Engine& engine, const MenuSceneOptions& options);
