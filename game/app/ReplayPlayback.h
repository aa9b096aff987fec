#pragma once
// Plays a recorded battle again in a fresh runtime: checks that this build and this game data
// are the ones that recorded it, builds the battle's scene and, as the build begins (where the
// recording began), puts the engine's clocks, random generator and mission entry back as they
// were, drives the player's tank through a CommandList of the
// recorded commands from its very first step (a small component made before the spawn takes
// the tank over), gives every frame its recorded length and time scale, repeats the player's
// repairs where they happened, and compares the state hash at every tenth step and at the end.
// Everything else is simulated from the seed. Used by the sim for `armorfall replay --headless`
// and by the window's replay viewer; an engine system while it lives.
#include <cstdint>
#include <memory>
#include <string>

#include "ReplayFile.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/TankCommand.h"

namespace app {

class GameRuntime;

class ReplayPlayback : public af::EngineSystem {
public:
    explicit ReplayPlayback(Replay replay);
    ~ReplayPlayback() override;
    ReplayPlayback(const ReplayPlayback&) = delete;
    ReplayPlayback& operator=(const ReplayPlayback&) = delete;

    // Throws ReplayError saying what differs when another build or other game data made it.
    static void CheckMadeHere(const Replay& replay, const std::filesystem::path& assetFolder);
    // Writes the recorded progress record as the save file of `dataFolder` (a fresh one), so the
    // runtime made on it starts from the same record.
    void PrepareDataFolder(const std::filesystem::path& dataFolder) const;
    // Right after the new runtime's StartBattle(Choice()): runs the frame that builds the
    // battle's scene, whose start is put back as the build begins. Throws ReplayError when that
    // frame built no scene of the recorded battle.
    void Begin(GameRuntime& runtime);
    // Lets go of the runtime (before it goes): the tank stops asking the list.
    void Detach();
    // The choice to start the battle with.
    const BattleChoice& Choice() const { return replay.start.choice; }
    const Replay& Recorded() const { return replay; }

    bool Done() const { return next >= replay.frames.size(); }
    // The recorded length of the frame BeforeFrame plays next (0 once done).
    double NextFrameLength() const { return Done() ? 0 : replay.frames[next].dt; }
    std::size_t FramesPlayed() const { return next; }
    // Before each frame: its time scale and the actions before it; returns its length.
    double BeforeFrame();
    void AfterFrame();

    // Empty while every checkpoint so far matched; else where the state first differed.
    const std::string& Divergence() const { return divergence; }
    int CheckpointsMatched() const { return matched; }
    // After the last frame: the end state against the recorded one (a divergence otherwise).
    bool EndMatches();

    void FrameStart(af::Engine& engine) override;
    void FixedStep(af::Engine& engine, float dt) override;
    void SceneBuilding(af::Engine& engine) override;

private:
    void Apply(ReplayPhase phase, std::size_t frame);
    // The recorded start, put back as the battle's scene begins to be built.
    void PutStartBack(af::Engine& engine);

    Replay replay;
    GameRuntime* runtime = nullptr;
    af::CommandList commands;
    std::size_t next = 0;         // the frame to play next
    std::size_t nextEvent = 0;
    std::size_t nextCheckpoint = 0;
    std::uint32_t steps = 0;
    int matched = 0;
    bool hooked = false;
    bool building = false;  // Begin's frame is under way and the start not yet put back
    std::string divergence;
};

} // namespace app
