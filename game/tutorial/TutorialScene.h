#pragma once
// The tutorial's scene, "tutor": the training ground (game/tutorial/TrainingGround.h) with its
// props, the main camera and the sun, one tank of each side, the two spawn points, the
// destination's trigger (TutorTrigger) and its green marker, the fence (the battle code's Wall,
// whose shell hits go to the tutorial's DestroyWall), the tutorial's HUD and its
// TutorialManager. Registered by the game's runtime beside the battle scenes; the menu's
// tutorial button and the tutorial's own Try again load it.
#include <string_view>

namespace af {
class Engine;
}

class TutorialManager;

namespace TutorialScene {

inline constexpr std::string_view Name = "tutor";
// The tank of each side (tank templates by the catalogue's names).
inline constexpr std::string_view AllyTank = "T-34";
inline constexpr std::string_view GermanyTank = "Panzer IV";

// Registers the scene. The tank and health-bar templates come from RegisterBattleScenes, which
// must have run; the scene's build throws naming a missing template.
void Register(af::Engine& engine);

// Builds the scene into the engine's current objects. The player's side comes from the running
// data container's record (AntiNazy without one).
TutorialManager* Build(af::Engine& engine);

} // namespace TutorialScene
