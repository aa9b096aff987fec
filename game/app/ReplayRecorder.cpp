/*
 * Builds up a Replay in memory while a battle runs. The constructor takes a snapshot of the
 * starting state; after that each engine frame must be bracketed by BeforeFrame and AfterFrame,
 * with the engine calling FixedStep in between. The frame list is the shared index: BeforeFrame
 * appends an entry, and repairs noticed later in that frame refer to its position. Once `ended` is
 * set, those three calls return at once.
 */
#include "ReplayRecorder.h"

#include "Autopilot.h"
#include "BuildInfo.h"
#include "GameRuntime.h"
#include "StateHash.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveDataContainer.h"
#include "game/data/TextTrim.h"
#include "platform/vehicle/DriveController.h"

namespace app {

ReplayRecorder::ReplayRecorder(GameRuntime& rt, std::uint64_t seed, ReplayPilot pilot, double timeLimit,
                               const std::filesystem::path& assetFolder)
    : runtime(rt) {
    af::Engine& engine = runtime.Engine();
    replay.buildId = BuildId();
    replay.dataId = GameDataId(assetFolder);
    ReplayStart& s = replay.start;
    s.seed = seed;
    s.choice = runtime.CurrentBattle();
    s.pilot = pilot;
    s.timeLimit = timeLimit;
    const PlayerData& record = runtime.Record();
    s.currentMission = record.currentMission;
    s.record = Assets::Scripts::EncodeSaveFile(SaveDataContainer::BuildSave(record));
    // The seed alone would not do: any draw made before this point has already moved the generator
    // on.
    s.random = engine.random.GetState();
    s.time = engine.time.time;
    s.fixedTime = engine.time.fixedTime;
    s.unscaledTime = engine.time.unscaledTime;
    s.realtime = engine.time.realtimeSinceStartup;
    s.backlog = engine.FixedStepBacklog();
    s.frameCount = engine.time.frameCount;
    s.timeScale = engine.time.timeScale;
    kits = record.repairKit.amount;
    // Registered last, with the start complete. Steps that come before the first BeforeFrame are
    // ignored, as `inFrame` is still false.
    engine.AddSystem(this);
}

ReplayRecorder::~ReplayRecorder() { runtime.Engine().RemoveSystem(this); }

// A fall from 5 kits to 3 adds two Repair events with the same frame and phase. A rise adds none
// and only moves the baseline.
void ReplayRecorder::WatchRepairs(ReplayPhase phase, std::uint32_t frame) {
    // Every repair uses one kit; nothing else takes kits away in a battle.
    const int now = runtime.Record().repairKit.amount;
    for (; kits > now; --kits) replay.events.push_back({frame, phase, ReplayAction::Repair});
    kits = now;
}

void ReplayRecorder::BeforeFrame(double dt) {
    if (ended) return;
    const std::uint32_t frame = static_cast<std::uint32_t>(replay.frames.size());
    WatchRepairs(ReplayPhase::BeforeFrame, frame);
    replay.frames.push_back({dt, runtime.Engine().time.timeScale});
    inFrame = true;
    steppedThisFrame = false;
}

void ReplayRecorder::FixedStep(af::Engine& engine, float) {
    if (ended || !inFrame) return;
    const std::uint32_t frame = static_cast<std::uint32_t>(replay.frames.size() - 1);
    // Only the frame's first step looks, so a repair made during the steps is left for AfterFrame
    // and gets the AfterSteps phase.
    if (!steppedThisFrame) WatchRepairs(ReplayPhase::BeforeSteps, frame);
    steppedThisFrame = true;
    // The list holds commands, not steps: a step in which the drive's count did not rise adds
    // nothing.
    if (const GameManager* gm = GameManager::instance(engine); gm && gm->playerController)
        if (const af::DriveController* drive = gm->playerController->driveController;
            drive && drive->CommandsTaken() > commandsTaken) {
            commandsTaken = drive->CommandsTaken();
            replay.commands.push_back(drive->Command());
        }
    ++replay.steps;
    if (replay.steps % ReplayCheckpointSteps == 0) replay.checkpoints.push_back({replay.steps, BattleStateHash(engine)});
}

void ReplayRecorder::AfterFrame() {
    if (ended || !inFrame) return;
    inFrame = false;
    WatchRepairs(ReplayPhase::AfterSteps, static_cast<std::uint32_t>(replay.frames.size() - 1));
    const GameManager* gm = GameManager::instance(runtime.Engine());
    if (gm && gm->playerController) {
        if (replay.start.choice.playerTank.empty())
            replay.start.choice.playerTank = std::string(TrimText(gm->playerController->tankNameKey));
        // A menu script's "autopilot on" engages it once the tank stands.
        if (replay.start.pilot == ReplayPilot::Player && gm->playerController->GetObject().GetComponent<Autopilot>())
            replay.start.pilot = ReplayPilot::Autopilot;
    }
    // Set last, so the deciding frame is already closed with its repairs.
    if (gm && gm->BattleOutcome() != GameManager::Outcome::None) ended = true;
}

void ReplayRecorder::Stop() {
    // The frame's last repairs happened before the scene's end, in its frame or after-frame calls.
    if (inFrame) WatchRepairs(ReplayPhase::AfterSteps, static_cast<std::uint32_t>(replay.frames.size() - 1));
    // An AfterFrame that still follows for this frame now does nothing.
    inFrame = false;
    ended = true;
}

Replay ReplayRecorder::Finish(const std::string& result) {
    inFrame = false;
    ended = true;
    // The hash and result go on a copy; the recorder's own replay stays without them.
    Replay out = replay;
    out.endHash = BattleStateHash(runtime.Engine());
    out.result = result;
    return out;
}

} // namespace app
