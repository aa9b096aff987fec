#pragma once
// Shared by the menu scene's builders (MenuScene.cpp, GarageScreens.cpp, PrepareScreens.cpp):
// what is being built and the skeleton every screen shares.
#include <string>

#include "game/data/TankCrew.h"
#include "game/menu/MenuManager.h"
#include "platform/ui/UiTypes.h"

namespace af {
class Engine;
class Object;
}

class CrewMemberInfo;
class PlayerData;

namespace menu {

struct MenuBuild {
    af::Engine& engine;
    af::Object* canvas;
    PlayerData& record;
    MenuSceneFields fields;
    // The garage's 3D world (BuildGarageWorld), for the preparation screen's stand.
    af::Object* garage = nullptr;
    af::Object* turntable = nullptr;
    af::Object* camera = nullptr;
};

// A screen: its root (hidden until opened), the bar across its top (back control, title, gold)
// and the content area below it. An opaque screen covers what lies beneath and takes its taps.
struct Screen {
    af::Object* root = nullptr;
    af::Object* topBar = nullptr;
    af::Object* content = nullptr;
    af::ButtonWidget* back = nullptr;
};
Screen MakeScreen(MenuBuild& build, const std::string& name, const std::string& title, bool opaque = true);
// A popup: a backdrop that takes every tap and a panel of `size` in the middle (hidden).
struct Popup {
    af::Object* root = nullptr;
    af::Object* panel = nullptr;
};
Popup MakePopup(MenuBuild& build, const std::string& name, af::UiVec2 size);
// A button in a screen's top bar after the back control (the garage's crew button).
af::ButtonWidget* TopBarButton(MenuBuild& build, const Screen& screen, const std::string& name,
                               const std::string& caption);

void BuildShopScreen(MenuBuild& build);
void BuildUpgradeScreen(MenuBuild& build);
void BuildCrewScreen(MenuBuild& build);
void BuildPrepareScreen(MenuBuild& build);
void BuildGarageWorld(MenuBuild& build);
void RegisterShopBlockTemplate(af::Engine& engine);
// A crew card of `size`, named "CrewMemberInfo:<position>", with or without the avatar.
CrewMemberInfo* BuildCrewCard(af::Engine& engine, const PlayerData& record, af::Object* parent,
                              TankCrew::TankCrewMember::TankMemberType type, af::UiVec2 size, bool withAvatar);

// The crew button's action: the crew screen over whatever is shown.
void OpenCrewScreen(const af::Engine& engine);

} // namespace menu
