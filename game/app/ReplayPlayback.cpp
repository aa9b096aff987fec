/*
 * Plays a decoded Replay through the engine and compares the battle with the recorded hashes.
 * Begin registers this object as an engine system and runs one empty frame, in which SceneBuilding
 * puts the recorded start back. After that each recorded frame goes BeforeFrame, the engine's
 * frame, AfterFrame, with FrameStart and FixedStep called by the engine in between. The cursors
 * for frames, actions and checkpoints only move forward, so one object plays one battle.
 * EndMatches gives the verdict and needs the runtime, so it must come before Detach.
 */
#include "ReplayPlayback.h"

#include <fstream>

#include "BuildInfo.h"
#include "GameRuntime.h"
#include "StateHash.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/vehicle/DriveController.h"

namespace app {
namespace {

// Made before the spawn, so its physics step comes before the new tanks' drives: it hands the
// player's tank to the recorded commands before the tank's first step.
class TakeOverPlayerTank : public af::Component {
public:
    explicit TakeOverPlayerTank(af::TankDriver* driver) : driver(driver) {}

protected:
    // Tries again at each physics step until the player's tank and its drive exist. Once done it
    // stays idle, so a driver set later is not replaced.
    void OnPhysicsStep() override {
        if (done) return;
        const GameManager* gm = GameManager::instance(GetEngine());
        if (!gm || !gm->playerController || !gm->playerController->driveController) return;
        gm->playerController->driveController->SetDriver(driver);
        done = true;
    }

private:
    // Not owned; it points at the playback's command list, and Detach takes it off the tank before
    // that list goes.
    af::TankDriver* driver;
    bool done = false;
};

} // namespace

// The command list is built from the member, as `r` has already been moved from. This needs
// `replay` to be declared before `commands` in the class.
ReplayPlayback::ReplayPlayback(Replay r) : replay(std::move(r)), commands(replay.commands) {}

ReplayPlayback::~ReplayPlayback() { Detach(); }

// Does nothing when called again or before Begin. The runtime must still be alive here, and a
// driver that someone else has set since is left in place.
void ReplayPlayback::Detach() {
    if (!runtime) return;
    runtime->Engine().RemoveSystem(this);
    // The list drives the tank by pointer: the tank must not ask it once it is gone.
    if (const GameManager* gm = GameManager::instance(runtime->Engine()); gm && gm->playerController)
        if (af::DriveController* drive = gm->playerController->driveController; drive && drive->Driver() == &commands)
            drive->SetDriver(nullptr);
    runtime = nullptr;
}

// The build is compared first, so the game data is hashed only when the builds agree.
void ReplayPlayback::CheckMadeHere(const Replay& r, const std::filesystem::path& assetFolder) {
    if (r.buildId != BuildId())
        throw ReplayError("the replay was recorded by another build of the game (build " + r.buildId + ", this is " +
                          BuildId() + "); it would not play the same battle");
    if (r.dataId != GameDataId(assetFolder))
        throw ReplayError("the replay was recorded with other game data (tanks, maps or missions) than " +
                          assetFolder.string() + "; it would not play the same battle");
}

// Replaces any save already in the folder, so this must not be a folder whose progress is to be
// kept.
void ReplayPlayback::PrepareDataFolder(const std::filesystem::path& dataFolder) const {
    std::filesystem::create_directories(dataFolder);
    // The first character is dropped before joining because a path that begins with a slash would
    // replace dataFolder instead of extending it.
    const std::filesystem::path file = dataFolder / std::string(SaveDataContainer::SavePath).substr(1);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(replay.start.record.data(), static_cast<std::streamsize>(replay.start.record.size()));
    if (!out) throw ReplayError("cannot write the replay's progress record to " + file.string());
}

void ReplayPlayback::Begin(GameRuntime& rt) {
    runtime = &rt;
    af::Engine& engine = rt.Engine();
    // Must precede the empty frame, since SceneBuilding is called during it.
    engine.AddSystem(this);
    // The frame before the recording's first: nothing of it counts but the build at its end, as
    // the recorded start replaces its clocks then. A frame of no time runs no physics step.
    building = true;
    engine.Frame(0);
    if (building) {
        building = false;
        throw ReplayError("the recorded battle's scene '" + replay.start.choice.map + "' was not built");
    }
}

// Acts once, for the recorded map only. Clearing the flag tells Begin that the scene came, and
// lets FrameStart and FixedStep start counting.
void ReplayPlayback::SceneBuilding(af::Engine& engine) {
    if (!building || engine.SceneName() != replay.start.choice.map) return;
    building = false;
    PutStartBack(engine);
}

// Restores what the battle depends on at the moment its scene is built: the mission, the random
// generator and the clocks. Doing it later would let the build draw different random numbers than
// the recording did.
void ReplayPlayback::PutStartBack(af::Engine& engine) {
    const ReplayStart& s = replay.start;
    runtime->Record().currentMission = s.currentMission;
    engine.random.SetState(s.random);
    engine.time.time = s.time;
    engine.time.fixedTime = s.fixedTime;
    engine.time.unscaledTime = s.unscaledTime;
    engine.time.realtimeSinceStartup = s.realtime;
    engine.time.frameCount = s.frameCount;
    engine.time.timeScale = s.timeScale;
    engine.SetFixedStepBacklog(s.backlog);
}

// Runs the waiting actions of exactly this frame and phase, and moves past each one even when
// there is no GameManager. A second call for the same phase therefore finds nothing left. Heal is
// the answer to each action because Repair is the only kind.
void ReplayPlayback::Apply(ReplayPhase phase, std::size_t frame) {
    while (nextEvent < replay.events.size() && replay.events[nextEvent].frame == frame &&
           replay.events[nextEvent].phase == phase) {
        if (GameManager* gm = GameManager::instance(runtime->Engine())) gm->Heal();
        ++nextEvent;
    }
}

// Returns the length to give the engine for the next frame. The caller must know that a frame is
// left, as the index is not checked here.
double ReplayPlayback::BeforeFrame() {
    af::Engine& engine = runtime->Engine();
    if (!hooked && GameManager::instance(engine)) {
        // The battle scene stands; its spawner runs in this frame.
        engine.CreateObject("ReplayTakeOver")->AddComponent<TakeOverPlayerTank>(&commands);
        // Set once, so later frames do not add a second takeover object.
        hooked = true;
    }
    // Actions of earlier phases of a frame without steps come first.
    while (nextEvent < replay.events.size() && replay.events[nextEvent].frame < next) {
        if (GameManager* gm = GameManager::instance(engine)) gm->Heal();
        ++nextEvent;
    }
    Apply(ReplayPhase::BeforeFrame, next);
    const ReplayFrame& f = replay.frames[next];
    engine.time.timeScale = f.timeScale;
    return f.dt;
}

void ReplayPlayback::FrameStart(af::Engine&) {
    if (!building && next < replay.frames.size()) Apply(ReplayPhase::BeforeSteps, next);
}

void ReplayPlayback::FixedStep(af::Engine& engine, float) {
    if (building) return;
    // Counted before the comparison, so the first step is 1 and a checkpoint at step 10 is
    // compared during the tenth call.
    ++steps;
    if (nextCheckpoint >= replay.checkpoints.size() || replay.checkpoints[nextCheckpoint].step != steps) return;
    const ReplayCheckpoint& c = replay.checkpoints[nextCheckpoint++];
    const std::uint64_t now = BattleStateHash(engine);
    if (now == c.hash) {
        // Later checkpoints are still counted after a mismatch, but only the first difference is
        // kept as the message.
        ++matched;
    } else if (divergence.empty()) {
        divergence = "the battle differs from the recording at physics step " + std::to_string(steps) + " (state " +
                     HashText(now) + ", recorded " + HashText(c.hash) + ")";
    }
}

void ReplayPlayback::AfterFrame() {
    if (next >= replay.frames.size()) return;
    Apply(ReplayPhase::BeforeSteps, next);  // a frame without steps
    Apply(ReplayPhase::AfterSteps, next);
    // Moves on last, because both calls above still refer to the frame just played.
    ++next;
}

// Reports the earliest sign of a difference: a failed checkpoint, then the step count, then the
// end hash. A run of 899 steps against a recorded 900 is reported by its count even if the hashes
// differ too. A failed checkpoint makes the result false even when the end state agrees.
bool ReplayPlayback::EndMatches() {
    const std::uint64_t now = BattleStateHash(runtime->Engine());
    if (steps != replay.steps && divergence.empty())
        divergence = "the replay ran " + std::to_string(steps) + " physics steps, the recording " +
                     std::to_string(replay.steps);
    if (now != replay.endHash && divergence.empty())
        divergence = "the end state differs from the recording (state " + HashText(now) + ", recorded " +
                     HashText(replay.endHash) + ")";
    return divergence.empty();
}

} // namespace app
