/*
 * Plays the tutorial headless: the constructor starts a GameRuntime on the given or a temporary
 * data folder, Step advances it by one fixed frame, and Run steps to the end and gathers the
 * result. Once the manager has the player's tank, a TutorialPilot put on that tank does the
 * playing, while the sim watches the markers, the win screen and the clock. The result is read
 * from the live scene, so it needs the runtime. The free functions turn it into JSON or text and
 * an exit code.
 */
#include "game/app/TutorialSim.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "game/app/SimCommand.h"
#include "game/app/TutorialPilot.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialScene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace app {
namespace {

// The scene is built at the end of the first frame and the manager starts in the next; past
// this the tutorial has not come up and never will.
constexpr std::uint64_t StartFrames = 10;
// Frozen with no win screen for this long (a pause nobody lifts, a fault): the run is cut.
constexpr double FrozenCutOff = 60;

const char* SideName(Tank::AllyType side) { return side == Tank::AllyType::Nazy ? "Nazy" : "AntiNazy"; }

// Rounds to two decimals for the JSON: 12.346 becomes 1234.6, then 1235, then 12.35.
double Hundredths(double seconds) { return std::round(seconds * 100) / 100; }

} // namespace

TutorialSim::TutorialSim(TutorialSimOptions o) : options(std::move(o)) {
    // Written as a negated test so that NaN is refused too, and placed before the scratch folder
    // is made, so this throw leaves nothing behind.
    if (!(options.timeLimit > 0)) throw std::invalid_argument("the time limit must be above 0 seconds");
    if (options.dataFolder.empty()) {
        scratchFolder = MakeScratchFolder();
        options.dataFolder = scratchFolder;
    }
    // The destructor does not run for an object whose constructor throws, so the catch block does
    // its work: the runtime goes first, then the folder it was using. A folder the caller named is
    // left alone, since scratchFolder stays empty for it.
    try {
        runtime = std::make_unique<GameRuntime>(RuntimeOptions{.dataFolder = options.dataFolder,
                                                               .assetFolder = options.assetFolder,
                                                               .seed = options.seed,
                                                               .fixedFrameTime = SimFrameTime});
        BattleChoice choice;
        choice.mode = GameMode::Tutorial;
        choice.side = options.side;
        if (runtime->StartBattle(choice).empty()) throw std::runtime_error("the tutorial's scene could not be loaded");
    } catch (...) {
        runtime.reset();
        if (!scratchFolder.empty()) std::filesystem::remove_all(scratchFolder);
        throw;
    }
}

TutorialSim::~TutorialSim() {
    runtime.reset();
    if (!scratchFolder.empty()) {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder, ignored);
    }
}

TutorialManager* TutorialSim::Manager() const { return TutorialManager::instance(runtime->Engine()); }

// Counted from the manager's own start time, not from the frame in which Step noticed it; 0 until
// then.
double TutorialSim::TutorialSeconds() const { return started ? runtime->Engine().time.time - startTime : 0; }

// Step calls this once, after checking that playerController is set. The gold is read before the
// pilot is added, so it is the amount held before any lesson is played.
void TutorialSim::OnStarted(TutorialManager& tutorial) {
    started = true;
    startTime = tutorial.StartedAt();
    goldBefore = runtime->Record().gold;
    tutorial.playerController->GetObject().AddComponent<TutorialPilot>();
}

bool TutorialSim::Step() {
    if (over) return false;
    const auto wallStart = std::chrono::steady_clock::now();
    af::Engine& engine = runtime->Engine();
    engine.Frame(SimFrameTime);
    ++frames;

    TutorialManager* tutorial = Manager();
    if (!started) {
        if (tutorial && tutorial->playerController && engine.SceneName() == TutorialScene::Name) {
            OnStarted(*tutorial);
        } else if (frames > StartFrames) {
            // Set before the throw, so a further Step returns false instead of running the engine
            // on. The throw comes in frame 11 at the earliest.
            over = true;
            throw std::runtime_error("the tutorial did not start (see the log above)");
        }
    }
    if (started && tutorial) {
        PrintNewMarkers(*tutorial);
        if (tutorial->WinScreen && tutorial->WinScreen->IsActiveSelf()) over = true;
        // When the win screen and the limit fall in the same frame the run still counts as won,
        // because Result looks at the screen and not at why the run ended.
        if (TutorialSeconds() >= options.timeLimit) over = true;
        if (!over && engine.time.timeScale == 0) {
            // Adds frame time, not tutorial time: at 0.02 s a frame the cut comes after about 3000
            // frozen frames in a row, and one running frame starts the count again.
            frozenSeconds += SimFrameTime;
            if (frozenSeconds > FrozenCutOff) {
                stalled = true;
                over = true;
                af::Log::Error("sim: the tutorial stayed frozen without its win screen; the run was cut");
            }
        } else {
            frozenSeconds = 0;
        }
    }
    // Sums only the time spent inside Step, the last frame included; the constructor's loading is
    // not in it.
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return !over;
}

void TutorialSim::PrintNewMarkers(const TutorialManager& tutorial) {
    const auto& markers = tutorial.Markers();
    // markersPrinted lasts between calls, so each marker is printed once, in the frame it is first
    // seen; it moves on even when there is no progress stream.
    for (; markersPrinted < markers.size(); ++markersPrinted)
        if (options.progress)
            *options.progress << "tutorial t=" << std::fixed << std::setprecision(2)
                              << markers[markersPrinted].seconds << "s " << markers[markersPrinted].text << "\n"
                              << std::flush;
}

TutorialSimResult TutorialSim::Run() {
    while (Step()) {
    }
    return Result();
}

TutorialSimResult TutorialSim::Result() const {
    TutorialSimResult r;
    r.side = options.side;
    r.seed = options.seed;
    r.simSeconds = TutorialSeconds();
    r.frames = frames;
    r.wallSeconds = wallSeconds;
    r.stalled = stalled;
    r.goldBefore = goldBefore;
    r.goldAfter = runtime->Record().gold;
    // Stands for every end without the win screen, so a frozen run is a "timeout" too and is told
    // apart by its stalled flag.
    r.result = "timeout";
    if (const TutorialManager* tutorial = Manager()) {
        if (tutorial->WinScreen && tutorial->WinScreen->IsActiveSelf()) r.result = "win";
        for (const TutorialManager::Marker& m : tutorial->Markers()) r.lessons.push_back({m.text, m.seconds});
        r.enemyDestroyed = tutorial->botController && tutorial->botController->IsDestroy();
        if (tutorial->playerController) r.playerArmour = tutorial->playerController->CurrentArmor();
    }
    return r;
}

std::string TutorialResultJson(const TutorialSimResult& r) {
    nlohmann::json lessons = nlohmann::json::array();
    for (const TutorialSimResult::Lesson& l : r.lessons)
        lessons.push_back({{"marker", l.marker}, {"seconds", Hundredths(l.seconds)}});
    nlohmann::json j{
        {"result", r.result},
        {"mode", "tutorial"},
        {"side", SideName(r.side)},
        {"seed", r.seed},
        {"simSeconds", Hundredths(r.simSeconds)},
        {"lessons", lessons},
        {"enemyDestroyed", r.enemyDestroyed},
        {"playerArmour", r.playerArmour},
        {"goldBefore", r.goldBefore},
        {"goldAfter", r.goldAfter},
        {"frames", r.frames},
        {"wallSeconds", std::round(r.wallSeconds * 1000) / 1000},
        {"stalled", r.stalled},
    };
    return j.dump();
}

std::string TutorialResultSummary(const TutorialSimResult& r) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2);
    s << (r.result == "win" ? "TUTORIAL COMPLETE" : "TUTORIAL NOT COMPLETE (timeout)") << " on the " << SideName(r.side)
      << " side (seed " << r.seed << ") after " << r.simSeconds << " s\n";
    for (const TutorialSimResult::Lesson& l : r.lessons) s << "  " << std::setw(7) << l.seconds << " s  " << l.marker << "\n";
    // The precision of 0 stays in force for the gold line as well, until the wall time sets it
    // back to 2.
    s << "  enemy " << (r.enemyDestroyed ? "destroyed" : "standing") << ", the player's armour " << std::setprecision(0)
      << r.playerArmour << "\n";
    s << "  gold " << r.goldBefore << " -> " << r.goldAfter << "\n";
    s << "  " << r.frames << " frames in " << std::setprecision(2) << r.wallSeconds << " s of wall time\n";
    if (r.stalled) s << "  the game froze without the win screen; the run was cut\n";
    return s.str();
}

// Carries over only what the tutorial uses: the rest of the battle's choice, its pilot, its
// navigation cache and its recording or playback are left out.
TutorialSimOptions TutorialOptionsOf(const SimOptions& battle) {
    TutorialSimOptions o;
    o.side = battle.choice.side;
    o.seed = battle.seed;
    o.dataFolder = battle.dataFolder;
    o.assetFolder = battle.assetFolder;
    o.timeLimit = battle.timeLimit;
    o.progress = battle.progress;
    return o;
}

// The exit code tells whether the run worked, not whether it was won: a timeout still prints its
// result and gives 0, and an exception gives 1.
int RunTutorialSim(const TutorialSimOptions& options, bool json, const std::string& who) {
    try {
        TutorialSim sim(options);
        const TutorialSimResult r = sim.Run();
        std::cout << (json ? TutorialResultJson(r) + "\n" : TutorialResultSummary(r)) << std::flush;
    } catch (const std::exception& e) {
        std::cerr << who << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace app
