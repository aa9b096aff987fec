#pragma once
// One run of the game: the engine with its platform services (physics, navigation, input, audio
// mixer and sound bank, preferences, local notifications, advertising, the rate-us prompt), the
// shared progress record with its long-lived data container and save component, the menu scene,
// the battle scenes and the tutorial's. The headless battle, the windowed game and the tests all
// start here, so they run the same code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/data/GameEnums.h"
#include "game/data/Tank.h"

namespace af {
struct AdsSettings;
class AdsService;
class AudioSystem;
class Engine;
class InputSystem;
class PhysicsWorld;
class Prefs;
class RateUsPrompt;
}
class PlayerData;
class SaveDataContainer;

namespace app {

struct RuntimeOptions {
    std::filesystem::path dataFolder;
    std::filesystem::path assetFolder;
    std::uint64_t seed = 1;
    // Headless runs advance by this many seconds per frame (real time included); 0 follows the
    // wall clock.
    double fixedFrameTime = 0;
};

// The fixed step of a scripted run (a number of frames, a menu script), in seconds: the same
// frame number shows the same moment.
inline constexpr double ScriptedFrameTime = 1.0 / 30.0;

// What the menu would choose before a battle.
struct BattleChoice {
    GameMode mode = GameMode::Battlefield;
    int mission = 0;                                   // Missions mode: the level played
    BattleFieldType size = BattleFieldType::Two;       // Battlefield mode
    Tank::AllyType side = Tank::AllyType::AntiNazy;
    std::string map;                                   // Battlefield mode: empty picks one at random
    // Empty: as the record says (the player's selected tank) or at random (computer tanks).
    // Otherwise a tank name of the catalogue: the player's tank, every computer tank of the
    // player's side, every computer tank of the other side.
    std::string playerTank, allyTank, enemyTank;
};

class GameRuntime {
public:
    // Throws std::runtime_error with a message fit for the player when the authored data
    // cannot be read.
    explicit GameRuntime(const RuntimeOptions& options);
    ~GameRuntime();
    GameRuntime(const GameRuntime&) = delete;
    GameRuntime& operator=(const GameRuntime&) = delete;

    af::Engine& Engine() { return *engine; }
    af::PhysicsWorld& Physics();
    af::AudioSystem& Audio();
    af::InputSystem& Input();
    af::Prefs* Prefs() { return prefs; }
    PlayerData& Record();
    SaveDataContainer& Save();
    const std::vector<std::string>& MapKeys() const { return mapKeys; }

    // Writes the choice into the record as the menu does and asks for the map's scene (the
    // tutorial's, "tutor", in Tutorial mode); it is built at the end of the next frame. Returns
    // the scene's name, or empty (and a logged error) when the choice names nothing playable.
    std::string StartBattle(const BattleChoice& choice);

    // The battle the record and the runtime describe now: the menu's choices (mode, mission,
    // size, side, the player's selected tank when it is of that side), the running scene's name
    // as the map, and the computer tanks the last StartBattle fixed. StartBattle given it plays
    // the same battle again; a replay takes it as the battle's scene begins to be built, however
    // the battle was started (a battle option, the menu, a result popup).
    BattleChoice CurrentBattle() const;
    // The running scene (the one being built, in a scene load) is a battle map and the record's
    // mode an offline one: the missions or the battlefield (not the tutorial, not online).
    bool OfflineBattleScene() const;

    // Asks for the menu scene; it is built at the end of the next frame.
    void OpenMenu();

    // Runs the quit steps (the save at quit among them) once.
    void Quit();

private:
    void CreateLongLivedObjects(const af::AdsSettings& adsSettings);

    RuntimeOptions options;
    std::unique_ptr<af::Engine> engine;
    af::Prefs* prefs = nullptr;  // the engine's service
    std::unique_ptr<PlayerData> record;
    std::vector<std::string> mapKeys;
    std::string fixedAllyTank, fixedEnemyTank;  // for the next battle scene's spawner
    bool adsManagerCreated = false;
    bool quit = false;
};

} // namespace app
