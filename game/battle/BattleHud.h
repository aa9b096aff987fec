#pragma once
// The battle HUD as retained widgets, laid out for a 1280x720 reference canvas that keeps its
// height and grows or shrinks in width (phones are wider, tablets narrower): the team columns
// of health bars, the message line, the reload ring around the fire button, the two
// ammunition buttons with the special-shell count, the repair button with its count, the pause
// button, the pause, win and loss popups, the target marker and the loading overlay. Building
// it wires every widget into the hub and its GuiManager; the renderer only draws it.
#include <string>

namespace af {
class Engine;
class Object;
}

class GameManager;
class GuiManager;

// Engine templates the battle instantiates.
namespace BattleTemplates {
inline constexpr const char* HealthBarLeft = "Prefabs/UI/IngameTankInfoLeft";
inline constexpr const char* HealthBarRight = "Prefabs/UI/IngameTankInfoRight";
inline constexpr const char* HealthBarPlayer = "Prefabs/UI/IngameTankInfoPlayer";
inline constexpr const char* Detecter = "Prefabs/Detecter";
}

// The health bars and the detection sphere. The sphere takes the current hub's message line
// and marker when it is copied.
void RegisterBattleTemplates(af::Engine& engine);

// The canvas, wired into `hub` (its labels, buttons, images, popups, message line, containers
// and the templates above) and into `gui`. Returns the canvas object.
af::Object* BuildBattleHud(af::Engine& engine, GameManager& hub, GuiManager& gui);
