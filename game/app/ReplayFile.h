#pragma once
// A recorded offline battle: where it started (seed, the battle as chosen, the player's progress
// record, the engine's clocks and random generator as its scene began to be built), every frame's
// length and time scale from the one after that build, the player's tank command of every step
// it took one, the player's actions outside the command (repairs), the state hash at every
// tenth physics step and at the end.
//
// The file: "AFREPLAY", the format version, the build that made it and a hash of the game data
// it read, in the clear (so another build can say so before reading on), then the rest as one
// zlib stream. Reader and writer share one Serialize; decoding checks every length, count, enum
// and range and throws ReplayError with what is wrong, so a damaged or hostile file is refused,
// never trusted. Written by ReplayRecorder, read by ReplayPlayback and `armorfall replay`.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameRuntime.h"
#include "platform/engine/Random.h"
#include "platform/vehicle/TankCommand.h"

namespace app {

class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 2: the start is taken as the battle's scene begins to be built, and the frames are those after
// that build, so a battle started from the menu or a result popup records as one started by a
// battle option. (1 took the start before the frame that built the scene and recorded that
// frame, whatever scene it ran in; such files are refused.)
inline constexpr std::uint16_t ReplayVersion = 2;
// A state hash is kept at every this many physics steps.
inline constexpr std::uint32_t ReplayCheckpointSteps = 10;
// Bounds of what a reader accepts.
inline constexpr size_t ReplayMaxFileBytes = 64u << 20;
inline constexpr size_t ReplayMaxBodyBytes = 512u << 20;

// Who played the player's tank when it was recorded.
enum class ReplayPilot : std::uint8_t { Player = 0, Autopilot = 1, Ai = 2 };
const char* PilotName(ReplayPilot pilot);

// Where in its frame a player's action happened: before the frame (the window's event pump), in
// the frame's input step before its physics steps, or after them (the autopilot's frame).
enum class ReplayPhase : std::uint8_t { BeforeFrame = 0, BeforeSteps = 1, AfterSteps = 2 };
enum class ReplayAction : std::uint8_t { Repair = 1 };

struct ReplayStart {
    std::uint64_t seed = 0;
    BattleChoice choice;      // as played: the map and the player's tank always named
    int currentMission = 0;   // the mission entry the battle used
    ReplayPilot pilot = ReplayPilot::Player;
    double timeLimit = 0;     // simulated seconds; 0: none
    std::string record;       // the player's progress record, encoded as the save file is
    af::Random::State random{};
    // The engine's clocks at the start (in the frame that built the scene, as it began).
    double time = 0, fixedTime = 0, unscaledTime = 0, realtime = 0, backlog = 0;
    std::uint64_t frameCount = 0;
    float timeScale = 1;
};

struct ReplayFrame {
    double dt = 0;        // real seconds, as given to the engine
    float timeScale = 1;  // the time scale the frame ran at
};

struct ReplayEvent {
    std::uint32_t frame = 0;  // index into frames
    ReplayPhase phase = ReplayPhase::AfterSteps;
    ReplayAction action = ReplayAction::Repair;
};

struct ReplayCheckpoint {
    std::uint32_t step = 0;  // physics steps since the start, a multiple of ReplayCheckpointSteps
    std::uint64_t hash = 0;
};

struct Replay {
    std::string buildId;       // of the build that recorded it
    std::uint64_t dataId = 0;  // hash of the game data it read
    ReplayStart start;
    std::vector<ReplayFrame> frames;
    std::vector<af::TankCommand> commands;
    std::vector<ReplayEvent> events;
    std::vector<ReplayCheckpoint> checkpoints;
    std::uint32_t steps = 0;    // physics steps recorded
    std::uint64_t endHash = 0;  // after the last frame
    std::string result;         // win, lose, timeout, or "stopped" (closed before the end)
};

// The file's bytes.
std::string EncodeReplay(const Replay& replay);
// The whole replay; throws ReplayError.
Replay DecodeReplay(std::span<const std::uint8_t> bytes);
// Only the clear part (build and data ids); throws ReplayError.
Replay DecodeReplayHeader(std::span<const std::uint8_t> bytes);

// Reads and decodes a file (refused past ReplayMaxFileBytes); throws ReplayError naming the file.
Replay ReadReplayFile(const std::filesystem::path& file);
// Written under a temporary name and renamed; throws ReplayError naming the file.
void WriteReplayFile(const std::filesystem::path& file, const Replay& replay);

} // namespace app
