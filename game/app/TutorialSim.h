#pragma once
// `armorfall sim --mode tutorial`: the tutorial played headless by the TutorialPilot, a new
// player who follows each lesson's text. The real "tutor" scene, its TutorialManager and its
// script run through GameRuntime at the sim's fixed frame, so a seed gives the same run every
// time. It ends when the win screen is shown ("win") or at a limit of simulated time
// ("timeout"), and reports each lesson's log marker with the time it was reached. The tutorial
// pays and saves nothing, which the result shows (the gold before and after).
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "GameRuntime.h"
#include "game/data/Tank.h"

class TutorialManager;

namespace app {

struct SimOptions;

struct TutorialSimOptions {
    Tank::AllyType side = Tank::AllyType::AntiNazy;
    std::uint64_t seed = 1;
    // Empty: a fresh temporary folder, removed afterwards.
    std::filesystem::path dataFolder;
    std::filesystem::path assetFolder;
    double timeLimit = 300;            // simulated seconds of tutorial
    std::ostream* progress = nullptr;  // a line per lesson marker as it is reached; null: none
};

struct TutorialSimResult {
    std::string result;  // "win" (the win screen is up) or "timeout"
    Tank::AllyType side = Tank::AllyType::AntiNazy;
    std::uint64_t seed = 0;
    double simSeconds = 0;  // game time from the tutorial's start to the end
    struct Lesson {
        std::string marker;  // "1".."5", "BOT FIRE", "TUTOR COMPLETE"
        double seconds = 0;  // since the tutorial's start
    };
    std::vector<Lesson> lessons;
    float goldBefore = 0, goldAfter = 0;
    bool enemyDestroyed = false;
    float playerArmour = 0;
    std::uint64_t frames = 0;
    double wallSeconds = 0;
    bool stalled = false;  // frozen with no win screen; the run was cut
};

class TutorialSim {
public:
    // Throws std::runtime_error when the game's data cannot be read or the tutorial does not
    // start.
    explicit TutorialSim(TutorialSimOptions options);
    ~TutorialSim();
    TutorialSim(const TutorialSim&) = delete;
    TutorialSim& operator=(const TutorialSim&) = delete;

    // Runs one frame; false once the tutorial has ended or run past the limit.
    bool Step();
    bool Over() const { return over; }
    TutorialSimResult Run();
    TutorialSimResult Result() const;
    double TutorialSeconds() const;
    GameRuntime& Runtime() { return *runtime; }
    TutorialManager* Manager() const;

private:
    void OnStarted(TutorialManager& tutorial);
    void PrintNewMarkers(const TutorialManager& tutorial);

    TutorialSimOptions options;
    std::filesystem::path scratchFolder;
    std::unique_ptr<GameRuntime> runtime;
    bool started = false;
    bool over = false;
    bool stalled = false;
    double startTime = 0;
    double frozenSeconds = 0;
    size_t markersPrinted = 0;
    std::uint64_t frames = 0;
    float goldBefore = 0;
    double wallSeconds = 0;
};

std::string TutorialResultJson(const TutorialSimResult& result);
std::string TutorialResultSummary(const TutorialSimResult& result);

// The tutorial's options from a battle sim's: its side, seed, folders, time limit and progress.
TutorialSimOptions TutorialOptionsOf(const SimOptions& battle);

// Plays the tutorial and prints its result (JSON or the summary) on stdout; problems on stderr
// after `who`. Returns the exit code: 0, 1 when it could not be played.
int RunTutorialSim(const TutorialSimOptions& options, bool json, const std::string& who);

} // namespace app
