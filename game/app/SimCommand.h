#pragma once
// `armorfall sim`: a headless battle with the player's tank on the autopilot. The real battle
// scene, spawner, AI and GameManager run through GameRuntime at a fixed frame time, so a seed
// gives the same battle every time; the battle ends as in the game (the win and loss steps pay
// and save), or at a limit of simulated time. Used by players' support, the battle sweep, the
// benchmark and the tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "BattleTally.h"
#include "GameRuntime.h"
#include "ReplayFile.h"
#include "game/combat/Projectile.h"
#include "game/data/AreaType.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace CLI {
class App;
}

class PlayerData;
class TankController;

namespace app {

class BattleRecording;
class ReplayPlayback;

// Who plays the player's tank in a headless battle. Either way it stays the player's tank for
// every rule (its statistics, its ammunition, the loss when it is destroyed).
enum class PlayerPilot {
    Autopilot,  // game/app/Autopilot: drives and fights through the player's controls
    Ai,         // the computer tanks' brain, put in as the tank's driver without making it a bot
};
class BattleOptions;

struct SimOptions {
    BattleChoice choice;
    std::uint64_t seed = 1;
    // Empty: a fresh temporary folder, removed afterwards, so a sim never touches the player's
    // progress unless asked to.
    std::filesystem::path dataFolder;
    // Non-empty: the navigation meshes are read from and written to this folder instead of the
    // data folder's own, so runs with data folders of their own build each map's mesh once.
    std::filesystem::path navCacheFolder;
    std::filesystem::path assetFolder;
    double timeLimit = 600;           // simulated seconds of battle
    std::ostream* progress = nullptr;  // a line every ProgressInterval of battle; null: none
    PlayerPilot pilot = PlayerPilot::Autopilot;
    // Non-empty: the battle is recorded and written here when it ends (see Finish).
    std::filesystem::path recordFile;
    // Set: the battle is this recording played again (choice, seed, pilot and limit come from
    // it; the data folder must be left empty: a fresh one gets the recorded progress record).
    std::shared_ptr<ReplayPlayback> playback;
};

inline constexpr double SimFrameTime = 0.02;
inline constexpr double ProgressInterval = 10;
// Battle seconds between two looks of the per-tank tally (destructions, the stuck watch).
inline constexpr double TallyInterval = 0.5;

struct SideShots {
    int shots = 0;  // shells that left a barrel
    int hits = 0;   // shells whose damage reached a tank of the other side
};

struct SimResult {
    std::string result;  // "win", "lose" or "timeout"
    GameMode mode = GameMode::Battlefield;
    int mission = 0;  // 1-based entry of the mission list the battle used
    std::string map;
    AreaType area = AreaType::Area_1;  // the area of the map the battle is fought in
    std::uint64_t seed = 0;
    double simSeconds = 0;   // battle time, from the spawn to the end
    double wallSeconds = 0;        // the whole run, the map's loading included
    double battleWallSeconds = 0;  // from the spawn to the end: the cost of simSeconds
    std::uint64_t frames = 0;
    int allies = 0, enemies = 0;  // tanks per side at the start; allies count the player
    int alliesDestroyed = 0, enemiesDestroyed = 0;
    bool playerDestroyed = false;
    SideShots player, playerSide, enemySide;  // playerSide includes the player
    float goldBefore = 0, goldAfter = 0;
    // What the save file holds at the end (none: no readable file), and whether the battle's
    // last save worked (none: nothing was saved), with the reason when it did not.
    std::optional<float> goldOnDisk;
    std::optional<bool> saved;
    std::string saveError;
    std::uint64_t stateHash = 0;
    bool stalled = false;  // the game stayed frozen with no result; the run was cut
    // What the lab's report needs beyond the totals.
    BattleFieldType size = BattleFieldType::Two;
    Tank::AllyType side = Tank::AllyType::AntiNazy;
    PlayerPilot pilot = PlayerPilot::Autopilot;
    std::vector<TankTally> tanks;  // every tank, in spawn order (the player's first)
    double firstKillSeconds = -1;  // -1: nobody was destroyed
    int stuckPeriods = 0;
};

// Counts the shells of a battle by the side that fired them, and the ones whose damage reached
// a tank of the other side: told of each shell as it is made, it takes the new shells in after
// every frame, those on active objects not being destroyed (a shell fired during a frame cannot
// have met anything yet), and puts a watcher on each, which compares the struck tank's armour
// with what it was before.
class ShotCounter : public ShellWatcher {
public:
    SideShots player, playerSide, enemySide;

    // Armour of `tank` before the contacts being delivered; updated as a watcher takes a hit.
    float ArmourBefore(const TankController& tank) const;
    void NoteArmour(const TankController& tank);
    void CountHit(const TankController* shooter);
    // The armour a hit of `shooter` took off `target`, for the per-tank tally.
    void CountDamage(const TankController* shooter, const TankController& target, float damage);
    BattleTally* tally = nullptr;

    void ShellMade(Projectile& shell) override;

protected:
    void OnCreate() override;
    void OnDestroyed() override;
    void OnPhysicsStep() override;
    void OnAfterFrame() override;

private:
    SideShots* SideOf(const TankController* shooter);
    std::unordered_map<const TankController*, float> armour;
    std::vector<af::Handle<Projectile>> newShells;  // made, not yet taken in
};

// One battle, frame by frame. Throws std::invalid_argument when the choice names nothing
// playable (the message says what), std::runtime_error when the game's data cannot be read.
class BattleSim {
public:
    explicit BattleSim(SimOptions options);
    ~BattleSim();
    BattleSim(const BattleSim&) = delete;
    BattleSim& operator=(const BattleSim&) = delete;

    // Runs one frame; false once the battle has ended or run past the limit.
    bool Step();
    bool Over() const { return over; }
    // Steps until over; returns the result.
    SimResult Run();
    SimResult Result() const;
    // The physics world's hash combined with every tank's armour, for determinism checks.
    std::uint64_t StateHash() const;
    double BattleSeconds() const;
    GameRuntime& Runtime() { return *runtime; }
    // Writes the recording (SimOptions::recordFile) of the battle as it stands; throws
    // ReplayError when it cannot be written. Run() calls it at the end.
    void WriteRecording();
    ReplayPlayback* Playback() const { return options.playback.get(); }

private:
    void OnBattleStarted();
    void PrintProgress();

    SimOptions options;
    std::filesystem::path scratchFolder;  // the temporary data folder, when we made it
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<BattleRecording> recording;
    BattleTally tally;
    std::string map;
    af::Handle<ShotCounter> counter;
    bool started = false;
    bool over = false;
    bool stalled = false;
    double battleStart = 0;
    double nextProgress = ProgressInterval;
    double nextSample = 0;
    double frozenSeconds = 0;
    std::uint64_t frames = 0;
    float goldBefore = 0;
    int allies = 0, enemies = 0;
    double wallSeconds = 0;
    double battleWallSeconds = 0;
};

// A fresh temporary data folder for one run; throws std::runtime_error when none can be made.
std::filesystem::path MakeScratchFolder();
// Links the data folder's navigation cache to `shared`; throws std::invalid_argument when the
// folder keeps a cache of its own or links elsewhere.
void LinkNavCache(const std::filesystem::path& dataFolder, const std::filesystem::path& shared);

std::string ResultJson(const SimResult& result);

// What a run's save shows at its end, for a result's goldOnDisk, saved and saveError: the gold in
// the file (none when there is no readable file) and whether the last save worked (none when
// nothing was saved), with the reason when it did not.
void ReadSaveOutcome(const SaveDataContainer& save, std::optional<float>& goldOnDisk, std::optional<bool>& saved,
                     std::string& saveError);
std::string ResultSummary(const SimResult& result);
// "on Steppe, area Area_2 (battlefield, seed 3)" / "on Village, area Area_1 (missions, mission 3,
// seed 3)": a battlefield battle is told by its map and area; the mission entry it drew is no
// campaign step.
std::string BattleDescription(GameMode mode, int mission, const std::string& map, AreaType area, std::uint64_t seed);

// Plays the battle (in Tutorial mode the tutorial, through its own sim) and prints its result
// (JSON or the summary) on stdout; problems on stderr after `who`. Returns the exit code: 0, 1 when the battle's save failed or the data cannot be
// read, 2 when the choice names nothing playable.
int RunBattleSim(const SimOptions& options, bool json, const std::string& who);
// `run`'s exit code; a throw is said on stderr after `who` and exits 2 for a choice that names
// nothing playable (std::invalid_argument), else 1.
int ExitCodeOfRun(const std::string& who, const std::function<int()>& run);

// The `sim` subcommand: adds itself to the command line; Run() after a parse that chose it.
class SimCommandLine {
public:
    explicit SimCommandLine(CLI::App& cli);
    ~SimCommandLine();
    bool Parsed() const;
    int Run();

private:
    CLI::App* command = nullptr;
    std::unique_ptr<BattleOptions> battle;
    std::string dataDir;
    std::string navCacheDir;
    std::string assetDir;
    double timeLimit = 600;
    bool json = false;
    bool quiet = false;
    // --mode multiplayer
    std::string relay;
    int matchmakingSeconds = 120;
    double roundSeconds = 300;
    double readyTimeout = 30;
    std::string tanks;
    std::string player = "autopilot";
    std::string recordFile;
};

// The tanks a choice names must be in the record and of the right side, and the player must
// own the player's tank unless `lend` (a temporary data folder, which lends it for the battle).
// Empty when all is well, else what is wrong.
std::string CheckTanks(PlayerData& record, const BattleChoice& choice, bool lend);

// "player=T-34,allies=KV-1,enemies=Tiger" (any of the three) into the choice; an empty text
// changes nothing. Throws std::invalid_argument saying what is wrong.
void ParseTankChoice(const std::string& text, BattleChoice& choice);
// The same three as that text ("" when none is set).
std::string TankChoiceText(const BattleChoice& choice);

} // namespace app
