#pragma once
// Records the battle a runtime is building: made as the battle's scene begins to be built (by
// BattleRecording, from the engine's SceneBuilding), it keeps the start — the seed, the battle
// as the record and the runtime describe it (GameRuntime::CurrentBattle), the progress record,
// the clocks and the random generator — then, told before and after every engine frame by
// whoever runs the frames (the sim, the window, a menu script), each frame's length and time
// scale, the player's applied tank command of every step it took one (through the drive's
// CommandsTaken), repairs (the kit count going down, with where in the frame it happened) and
// the state hash at every tenth step. It stops on the frame in which the battle gets its
// outcome, or when told its scene is ending. An engine system while it lives.
#include <cstdint>
#include <string>

#include "ReplayFile.h"
#include "platform/engine/Engine.h"

namespace app {

class GameRuntime;

class ReplayRecorder : public af::EngineSystem {
public:
    // `pilot` is who plays the player's tank; an autopilot found on it during the battle is
    // noted as the pilot instead of the player.
    ReplayRecorder(GameRuntime& runtime, std::uint64_t seed, ReplayPilot pilot, double timeLimit,
                   const std::filesystem::path& assetFolder);
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Around every engine frame, with the frame's length as given to the engine.
    void BeforeFrame(double dt);
    void AfterFrame();
    // The battle's scene is ending (in the frame under way, with the scene still standing): the
    // frame is closed as it stands and nothing after it is recorded.
    void Stop();
    // The battle has its outcome (or its scene ended); nothing after that frame is recorded.
    bool Ended() const { return ended; }
    std::size_t Frames() const { return replay.frames.size(); }
    const ReplayStart& Start() const { return replay.start; }

    // The replay so far, closed with the state as it is now and `result`.
    Replay Finish(const std::string& result);

    void FixedStep(af::Engine& engine, float dt) override;

private:
    void WatchRepairs(ReplayPhase phase, std::uint32_t frame);

    GameRuntime& runtime;
    Replay replay;
    bool ended = false;
    bool inFrame = false;
    bool steppedThisFrame = false;
    std::uint64_t commandsTaken = 0;
    int kits = 0;
};

} // namespace app
