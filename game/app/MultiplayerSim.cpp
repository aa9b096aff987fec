/*
 * Plays one online match at wall-clock speed with an Autopilot on the player's tank, then reports
 * it as JSON or text. RunMultiplayerMatch prepares the data folder and builds a Match, whose
 * constructor starts the runtime and asks for the lobby scene. Play steps the engine and lets
 * Observe copy the state of client and round into the result after each frame; Leave then
 * disconnects and Finish reads gold, shots and save. The result text "timeout" doubles as "no
 * outcome yet", and several steps test for it.
 */
#include "MultiplayerSim.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "Autopilot.h"
#include "GameRuntime.h"
#include "SimCommand.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/EnumTraits.h"
#include "game/data/PlayerData.h"
#include "game/data/SaveDataContainer.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/MultiplayerScenes.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/vehicle/DriveController.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;
// The shortest time between frames: at most 50 frames a second.
constexpr double FrameSeconds = 0.02;
// After its result a client stays a moment, so what it sent last (the master's results to
// the others) leaves before it goes.
constexpr double LingerSeconds = 1.5;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The match itself, with its runtime; the caller owns the data folder.
class Match {
public:
    // A fixedFrameTime of 0 keeps the runtime on the wall clock, which the match shares with the
    // other clients. The mode and side go into the record before the lobby scene is requested.
    Match(const MultiplayerSimOptions& o, const std::filesystem::path& dataFolder) : options(o) {
        runtime = std::make_unique<GameRuntime>(
            RuntimeOptions{.dataFolder = dataFolder, .assetFolder = o.assetFolder, .seed = o.seed, .fixedFrameTime = 0});
        af::Engine& engine = runtime->Engine();
        MultiplayerSettings settings;
        settings.relay = mp::ResolveRelaySetting(o.relay, dataFolder);
        settings.matchmakingSeconds = o.matchmakingSeconds;
        settings.roundSeconds = o.roundSeconds;
        settings.readyTimeoutSeconds = o.readyTimeoutSeconds;
        service = &engine.AddService<MultiplayerService>(settings);
        InstallMultiplayer(engine);
        PlayerData& record = runtime->Record();
        record.currentGameMode = GameMode::Multiplayer;
        record.currentPlayerAlly = o.side;
        engine.LoadScene(MultiplayerLobbyScene);
    }

    MultiplayerSimResult Play() {
        MultiplayerSimResult r;
        r.side = static_cast<int>(options.side);
        r.seed = options.seed;
        // Without a limit of its own, a run with 30 s of matchmaking and a 180 s round may take 30
        // + 180 + 120 = 330 s.
        const double limit = options.wallLimitSeconds > 0 ? options.wallLimitSeconds
                                                          : options.matchmakingSeconds + options.roundSeconds + 120;
        af::Engine& engine = runtime->Engine();
        const Clock::time_point start = Clock::now();
        Clock::time_point last = start;
        // A negative lingerUntil means no result has been seen yet; nextProgress counts seconds of
        // the round, not of the run.
        double lingerUntil = -1, nextProgress = 10;
        while (true) {
            // The next frame is due 0.02 s after the start of the last one, not on a fixed grid,
            // so a slow frame is not followed by a burst of short ones. After a 35 ms frame the
            // sleep returns at once and the engine is given about 0.035 s.
            const Clock::time_point next = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(FrameSeconds));
            std::this_thread::sleep_until(next);
            const Clock::time_point now = Clock::now();
            engine.Frame(std::chrono::duration<double>(now - last).count());
            last = now;
            const double t = Since(start);
            Observe(r, t);
            // A connection problem ends the run only outside a room; while the client is still in
            // one, the match goes on.
            if (!service->ConnectionProblem().empty() && !service->Client().InRoom()) {
                r.problem = service->ConnectionProblem();
                break;
            }
            // Set once, as the second test keeps later frames from pushing it back. A result seen
            // at 200 s ends the loop at about 201.5 s.
            if (r.result != "timeout" && lingerUntil < 0) lingerUntil = t + LingerSeconds;
            if (lingerUntil >= 0 && t >= lingerUntil) break;
            if (t >= limit) {
                if (r.problem.empty()) r.problem = "the match did not end within " + std::to_string(static_cast<int>(limit)) + " s";
                break;
            }
            if (options.progress && roundStarted && t - roundStart >= nextProgress) {
                nextProgress += 10;
                Progress(t);
            }
        }
        // Taken before Leave, so the wait for the disconnect is not counted.
        r.wallSeconds = Since(start);
        // Leave runs further frames, so Finish comes after it and reads the state they leave
        // behind.
        Leave();
        Finish(r);
        return r;
    }

private:
    // The room's values are refreshed on each call and keep their last reading once the client is
    // out of the room. The tank, the start of the round and the outcome are each taken once.
    void Observe(MultiplayerSimResult& r, double t) {
        af::Engine& engine = runtime->Engine();
        const af::net::Client& client = service->Client();
        if (const af::net::RoomState* room = client.CurrentRoom()) {
            // r.room still holds the name from the previous call here, so the line is printed only
            // when the room changes.
            if (r.room != room->name && options.progress)
                *options.progress << "mp: in room " << room->name << " as actor " << client.LocalActor()
                                  << (client.IsMasterClient() ? " (master)" : "") << "\n" << std::flush;
            r.room = room->name;
            r.actor = client.LocalActor();
            r.map = room->customProperties.GetString(RoomProperty::MapKey);
            r.area = room->customProperties.GetInt(RoomProperty::AreaNumber);
        }
        // Master at any time of the match: until its result (the last to stay becomes master
        // as the others go, which is no part of the match).
        if (r.result == "timeout") r.wasMaster = service->WasMaster();
        GameManager* gm = GameManager::instance(engine);
        MultiplayerManager* round = MultiplayerManager::instance(engine);
        // Waits for the round as well as the tank, because the pilot is given the round's tank
        // list. The flag keeps later frames from adding a second pilot and counter, or reading
        // goldBefore again.
        if (!tankTaken && gm && gm->playerController && round) {
            tankTaken = true;
            player.Reset(gm->playerController);
            goldBefore = gm->playerData ? gm->playerData->gold : 0;
            auto* pilot = gm->playerController->GetObject().AddComponent<Autopilot>();
            pilot->tankList = &round->allTanks;
            counter.Reset(engine.CreateObject("SimShotCounter")->AddComponent<ShotCounter>());
        }
        if (round && round->go && !roundStarted) {
            roundStarted = true;
            roundStart = t;
            if (options.progress) *options.progress << "mp: the round started\n" << std::flush;
            // Read when the round starts, so players who leave later still count.
            if (const af::net::RoomState* room = client.CurrentRoom()) r.players = room->PlayerCount();
            // The comparison serves as the index: bots[1] counts the Nazy side and bots[0] the
            // other, the same order as `alive`.
            for (const TankController* tank : af::Targets(round->allTanks))
                if (tank && tank->driveController && tank->driveController->isAi) r.bots[tank->team == Tank::AllyType::Nazy]++;
        }
        // Only the first outcome is recorded, so the living counts are those of the frame that
        // showed it, not of the linger after it. It comes after the master check above, so that
        // frame still counts for wasMaster.
        if (round && round->Result() != MultiplayerManager::Outcome::None && r.result == "timeout") {
            r.result = round->Result() == MultiplayerManager::Outcome::Won ? "win" : "lose";
            // An outcome without a seen start gives 0, since roundStart would not hold a real
            // time.
            r.roundSeconds = roundStarted ? t - roundStart : 0;
            r.alive[0] = round->Living(Tank::AllyType::AntiNazy);
            r.alive[1] = round->Living(Tank::AllyType::Nazy);
        }
    }

    // Needs options.progress to be set; Play tests it before calling. The line is built in its own
    // stream, so the number format does not stay behind on the caller's.
    void Progress(double t) {
        MultiplayerManager* round = MultiplayerManager::instance(runtime->Engine());
        if (!round) return;
        std::ostringstream line;
        line << "mp t=" << std::fixed << std::setprecision(0) << (t - roundStart) << "s clock "
             << MultiplayerManager::FormatTime(round->_timer) << " alive " << round->Living(Tank::AllyType::AntiNazy) << " vs "
             << round->Living(Tank::AllyType::Nazy) << (service->Client().IsMasterClient() ? " (master)" : "");
        // The armour is left out when the handle no longer gives a tank.
        if (const TankController* p = player.Get()) line << " armour " << p->CurrentArmor() << "/" << p->_baseArmor;
        line << " timer " << std::setprecision(2) << round->_timer << " scale " << runtime->Engine().time.timeScale;
        *options.progress << line.str() << "\n" << std::flush;
    }

    // Asks for the disconnect, then keeps running frames until the client reports that it is down.
    // The 2 s cap, about 100 passes of 20 ms, keeps a connection that never closes from holding up
    // the run.
    void Leave() {
        af::Engine& engine = runtime->Engine();
        service->Client().Disconnect();
        const Clock::time_point start = Clock::now();
        while (Since(start) < 2 && service->Client().State() != af::net::ClientState::Disconnected &&
               service->Client().State() != af::net::ClientState::PeerCreated) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            engine.Frame(FrameSeconds);
        }
    }

    void Finish(MultiplayerSimResult& r) {
        const GameManager* gm = GameManager::instance(runtime->Engine());
        // If no tank was taken, goldBefore was never read and its 0 would be misleading, so the
        // record's gold stands in.
        r.goldBefore = tankTaken ? goldBefore : runtime->Record().gold;
        // The hub may be absent at this point, for example when the match never got as far as a
        // battle; the record is the fallback.
        r.goldAfter = gm && gm->playerData ? gm->playerData->gold : runtime->Record().gold;
        // Both handles may be empty, and the result then keeps the values it had.
        if (const TankController* p = player.Get()) r.playerDestroyed = p->IsDestroy();
        if (const ShotCounter* c = counter.Get()) r.shots = c->player.shots;
        ReadSaveOutcome(runtime->Save(), r.goldOnDisk, r.saved, r.saveError);
    }

    MultiplayerSimOptions options;
    std::unique_ptr<GameRuntime> runtime;
    // Points at the service the engine holds, so it is valid only as long as `runtime`.
    MultiplayerService* service = nullptr;
    af::Handle<TankController> player;
    af::Handle<ShotCounter> counter;
    bool tankTaken = false;
    bool roundStarted = false;
    double roundStart = 0;
    float goldBefore = 0;
};

}  // namespace

MultiplayerSimResult RunMultiplayerMatch(const MultiplayerSimOptions& options) {
    std::filesystem::path scratch;
    std::filesystem::path data = options.dataFolder;
    // `scratch` is filled only when the caller named no folder, so a folder the caller gave is
    // never deleted.
    if (data.empty()) data = scratch = MakeScratchFolder();
    // Declared before `match` and so destroyed after it: the runtime is gone before its folder is
    // removed, also when an exception leaves this function. Errors are swallowed because a
    // destructor must not throw.
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code ignored;
            if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{scratch};
    // Comes before the Match is built, because its constructor already starts the runtime on this
    // folder.
    if (!options.navCacheFolder.empty()) LinkNavCache(data, options.navCacheFolder);
    Match match(options, data);
    return match.Play();
}

// Times are rounded for output, so 183.4567 s of round becomes 183.46. goldOnDisk and saved are
// always present and null when unknown, while saveError and problem appear only when they apply.
std::string MultiplayerResultJson(const MultiplayerSimResult& r) {
    nlohmann::json j{
        {"result", r.result},
        {"mode", "multiplayer"},
        {"side", r.side},
        {"room", r.room},
        {"actor", r.actor},
        {"wasMaster", r.wasMaster},
        {"players", r.players},
        {"bots", {r.bots[0], r.bots[1]}},
        {"alive", {r.alive[0], r.alive[1]}},
        {"map", r.map},
        {"area", r.area},
        {"seed", r.seed},
        {"roundSeconds", std::round(r.roundSeconds * 100) / 100},
        {"wallSeconds", std::round(r.wallSeconds * 1000) / 1000},
        {"playerDestroyed", r.playerDestroyed},
        {"shotsFired", r.shots},
        {"goldBefore", r.goldBefore},
        {"goldAfter", r.goldAfter},
        {"goldOnDisk", r.goldOnDisk ? nlohmann::json(*r.goldOnDisk) : nlohmann::json()},
        {"saved", r.saved ? nlohmann::json(*r.saved) : nlohmann::json()},
    };
    // `saved` is optional: this holds only for a stored false, so an unknown outcome is not
    // reported as a failed save.
    if (r.saved == false) j["saveError"] = r.saveError;
    if (!r.problem.empty()) j["problem"] = r.problem;
    return j.dump();
}

std::string MultiplayerResultSummary(const MultiplayerSimResult& r) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1);
    // Anything but "win" or "lose" reads as no result, "timeout" included.
    const char* verdict = r.result == "win" ? "WIN" : r.result == "lose" ? "LOSS" : "NO RESULT";
    s << verdict << " online on " << (r.map.empty() ? "?" : r.map) << ", area " << r.area << ", side "
      << (r.side == 1 ? "Nazy" : "AntiNazy") << " (room " << r.room << ", actor " << r.actor
      << (r.wasMaster ? ", master" : "") << ") after " << r.roundSeconds << " s of round\n";
    s << "  " << r.players << " players, bots " << r.bots[0] << " + " << r.bots[1] << ", alive at the end " << r.alive[0]
      << " vs " << r.alive[1] << (r.playerDestroyed ? " (the player's tank destroyed)" : "") << ", " << r.shots << " shots\n";
    s << "  gold " << r.goldBefore << " -> " << r.goldAfter;
    if (r.goldOnDisk) s << " (on disk: " << *r.goldOnDisk << ")";
    if (r.saved == false) s << "; the progress was NOT saved: " << r.saveError;
    s << "\n";
    if (!r.problem.empty()) s << "  " << r.problem << "\n";
    return s.str();
}

// A problem or unsaved progress gives 1 even after a win, and a lost match alone gives 0. The
// result is printed before either check, and messages go to the error stream, which keeps the JSON
// on standard output parseable.
int RunMultiplayerSim(const MultiplayerSimOptions& options, bool json, const std::string& who) {
    return ExitCodeOfRun(who, [&] {
        const MultiplayerSimResult r = RunMultiplayerMatch(options);
        std::cout << (json ? MultiplayerResultJson(r) + "\n" : MultiplayerResultSummary(r)) << std::flush;
        if (!r.problem.empty()) {
            std::cerr << who << ": " << r.problem << "\n";
            return 1;
        }
        if (r.saved == false) {
            std::cerr << who << ": the match's progress was not saved: " << r.saveError << "\n";
            return 1;
        }
        return 0;
    });
}

}  // namespace app
