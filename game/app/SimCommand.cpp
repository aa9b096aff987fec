/*
 * Plays one battle without a window at a fixed frame time and reports how it went. SimCommandLine
 * turns the command line into options and hands a multiplayer or tutorial run to its own sim;
 * RunBattleSim gives other choices to a BattleSim, whose constructor prepares a data folder,
 * starts the runtime and checks the choice. Step then runs one engine frame per call until there
 * is an outcome, a time limit, the end of a replay or a long freeze. Meanwhile a ShotCounter
 * inside the engine puts a ShellWatch on shells to count shots and hits. Result gathers the
 * counters, tally, save state and state hash into one SimResult, which is printed as JSON or as
 * text.
 */
#include "SimCommand.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "AppPaths.h"
#include "BattleOptions.h"
#include "Autopilot.h"
#include "MultiplayerSim.h"
#include "ReplayPlayback.h"
#include "BattleRecording.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/data/TextTrim.h"
#include "StateHash.h"
#include "TutorialSim.h"
#include "game/battle/GameManager.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "game/data/EnumTraits.h"
#include "game/data/PlayerData.h"
#include "game/data/SaveDataContainer.h"
#include "game/scenes/BattleScene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/vehicle/DriveController.h"

namespace app {
namespace {

// A frozen game with no result is an advertisement on screen (a few real seconds) or a fault;
// past this the player would have tapped the close button, and past the cut-off the run stops.
constexpr double FrozenBeforeClosing = 6;
// Both limits are compared with a sum of SimFrameTime over consecutive frames at time scale 0, so
// they measure simulated frames and not the wall clock. A single unfrozen frame starts the sum
// again.
constexpr double FrozenCutOff = 60;

// Watches one shell: on its first contact, the contact that makes it explode, it asks whether
// the struck tank lost armour, as the shell's damage would make it.
class ShellWatch : public af::Component {
public:
    explicit ShellWatch(ShotCounter* counter) : counter(counter) {}

protected:
    // A hit is inferred from armour and not reported by the shell: the struck tank must now have
    // less armour than the counter last noted. This relies on the shell's damage being applied
    // already when this handler runs.
    void OnCollisionEntered(const af::Collision& collision) override {
        // Set before the other checks, so a first contact with the ground or a team-mate uses up
        // the watch, and a later touch by the same shell counts for nothing.
        if (done) return;
        done = true;
        ShotCounter* c = counter.Get();
        const Projectile* shell = GetObject().GetComponent<Projectile>();
        if (!c || !shell) return;
        // As the shell finds its tank: a tank's parts report their body's object.
        af::Object* struck = collision.body ? &collision.body->GetObject() : collision.object;
        const TankController* tank = struck ? struck->GetComponent<TankController>() : nullptr;
        const TankController* shooter = shell->Owner();
        if (!tank || !shooter || tank->team == shooter->team) return;
        // Measuring from the last note keeps two shells in one physics step apart. With 100 noted,
        // a shell that leaves 70 counts 30 and notes 70; a second that leaves 50 then counts 20,
        // not 50.
        const float before = c->ArmourBefore(*tank);
        if (tank->CurrentArmor() < before) {
            c->CountHit(shooter);
            c->CountDamage(shooter, *tank, before - tank->CurrentArmor());
        }
        // Noted even when no armour was lost, so the next shell to strike this tank in the same
        // step is measured from the present value.
        c->NoteArmour(*tank);
    }

private:
    // A handle and not a plain pointer, since a shell in flight and the counter can go in either
    // order; the contact handler gives up when it yields null.
    af::Handle<ShotCounter> counter;
    bool done = false;
};

// Two names cover the whole enum: any mode other than Missions reads as "battlefield".
const char* ModeName(GameMode mode) { return mode == GameMode::Missions ? "missions" : "battlefield"; }

} // namespace

// The battle scene keeps its meshes in <data folder>/navcache; a link there to the shared folder
// lets runs share them without the scene knowing. Cache files are written under a temporary name
// and renamed, so runs in parallel never read a half-written mesh.
void LinkNavCache(const std::filesystem::path& dataFolder, const std::filesystem::path& shared) {
    namespace fs = std::filesystem;
    // Made absolute because a symbolic link resolves a relative target against the link's own
    // folder, not against the working directory of the process.
    const fs::path target = fs::absolute(shared);
    std::error_code ec;
    // The error code is not looked at here; the folder test on the next line decides, which also
    // covers a path that exists but is a plain file.
    fs::create_directories(target, ec);
    if (!fs::is_directory(target)) throw std::invalid_argument("cannot use the navigation cache folder " + target.string());
    fs::create_directories(dataFolder, ec);
    const fs::path link = dataFolder / NavCacheFolder;
    // Asked before exists(), which follows links: a link whose target is gone would look absent
    // there, and creating the new link would then fail.
    if (fs::is_symlink(link)) {
        // A second run with the same data folder and the same shared folder finds its link in
        // place and has nothing to do. When the comparison itself fails, it gives false and the
        // link is refused.
        if (fs::equivalent(link, target, ec)) return;
        throw std::invalid_argument(link.string() + " already links to another navigation cache");
    }
    if (fs::exists(link))
        throw std::invalid_argument("the data folder keeps a navigation cache of its own (" + link.string() +
                                    "); --nav-cache needs a data folder without one");
    fs::create_directory_symlink(target, link, ec);
    if (ec) throw std::invalid_argument("cannot link " + link.string() + " to " + target.string() + ": " + ec.message());
}

// Returns an empty string when the tanks named in the choice can be used, otherwise the message
// for the user. It also writes to the record: a lent player's tank is marked as unlocked there, so
// this has to run before the battle is started.
std::string CheckTanks(PlayerData& record, const BattleChoice& c, bool lend) {
    // Names are compared after trimming the record's side only. The pointer leads into
    // record.tanks and holds as long as that vector does not change size.
    auto find = [&](const std::string& name) -> Tank* {
        for (Tank& t : record.tanks)
            if (TrimText(t.tankName) == name) return &t;
        return nullptr;
    };
    auto names = [&] {
        std::string all;
        for (const Tank& t : record.tanks) all += (all.empty() ? "" : ", ") + std::string(TrimText(t.tankName));
        return all;
    };
    // The name is a reference into the choice, which outlives the loop below, so the list of
    // temporaries copies no strings.
    struct Wanted {
        const std::string& name;
        const char* who;
        bool playerSide;
    };
    for (const Wanted& w : {Wanted{c.playerTank, "player", true}, Wanted{c.allyTank, "allies", true},
                            Wanted{c.enemyTank, "enemies", false}}) {
        // An empty name means no tank was asked for, and the game's own pick stands.
        if (w.name.empty()) continue;
        Tank* t = find(w.name);
        if (!t) return "there is no tank '" + w.name + "' (tanks: " + names() + ")";
        // True when the tank is on the wrong side. An enemy tank whose allyType equals the
        // player's side gives true != false and is refused; a player's tank of that side gives
        // true != true and passes.
        if ((t->allyType == c.side) != w.playerSide)
            return std::string("the ") + w.who + "' tank " + w.name + " is a " + EnumName(t->allyType) +
                   " tank, and the player's side is " + EnumName(c.side);
    }
    if (!c.playerTank.empty()) {
        // Cannot be null here, as the loop above has returned already for a name it did not find.
        // Ownership is asked of the player's tank alone; allies and enemies may use types the
        // player lacks.
        Tank* t = find(c.playerTank);
        if (!t->unlock && !lend)
            return "the player does not own the " + c.playerTank + " (a sim without --data-dir lends every tank)";
        t->unlock = true;
    }
    return {};
}

std::filesystem::path MakeScratchFolder() {
    // mkdtemp replaces the six X characters in place and creates the folder, so the string must be
    // writable and holds the real path afterwards. Removing the folder is up to the caller.
    std::string pattern = (std::filesystem::temp_directory_path() / "armorfall-sim-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder");
    return pattern;
}

// ---- ShotCounter

float ShotCounter::ArmourBefore(const TankController& tank) const {
    // A tank not yet noted answers with its present armour, so a contact with it shows no loss and
    // counts as no hit.
    auto it = armour.find(&tank);
    return it == armour.end() ? tank.CurrentArmor() : it->second;
}

void ShotCounter::NoteArmour(const TankController& tank) { armour[&tank] = tank.CurrentArmor(); }

// Sides are relative to the player's tank, whichever team that is. Null means the shooter or the
// player's tank is unknown, and callers then leave the side counts alone.
SideShots* ShotCounter::SideOf(const TankController* shooter) {
    const GameManager* gm = GameManager::instance(GetEngine());
    const TankController* playerTank = gm ? gm->playerController : nullptr;
    if (!shooter || !playerTank) return nullptr;
    return shooter->team == playerTank->team ? &playerSide : &enemySide;
}

// The player's own hits go into two counters, the side's and the player's, so the side total
// includes them and the two must not be added together.
void ShotCounter::CountHit(const TankController* shooter) {
    if (SideShots* side = SideOf(shooter)) side->hits++;
    if (GameManager::instance(GetEngine()) && shooter == GameManager::instance(GetEngine())->playerController) player.hits++;
}

// The destroyed flag is read after the damage, which lets the tally tell a finishing hit from an
// ordinary one.
void ShotCounter::CountDamage(const TankController* shooter, const TankController& target, float damage) {
    if (tally) tally->Hit(shooter, target, damage, target.IsDestroy());
}

void ShotCounter::OnPhysicsStep() {
    // Before the step whose contacts the watchers see: repairs and earlier hits are taken in.
    if (const GameManager* gm = GameManager::instance(GetEngine()))
        for (const TankController* t : af::Targets(gm->allTanks))
            if (t) armour[t] = t->CurrentArmor();
}

// The watcher is registered per engine and taken back in OnDestroyed, so no projectile is left
// with a pointer to a counter that has gone.
void ShotCounter::OnCreate() { Projectile::watcher.Set(GetEngine(), this); }
void ShotCounter::OnDestroyed() { Projectile::watcher.Clear(GetEngine(), this); }
// Only queues the shell. OnAfterFrame counts the shot and attaches the watch once the frame is
// complete.
void ShotCounter::ShellMade(Projectile& shell) { newShells.emplace_back(&shell); }

void ShotCounter::OnAfterFrame() {
    // The queue is moved out because inactive shells are pushed back into newShells during the
    // loop, which would invalidate the iteration. A moved-from vector has no specified content,
    // hence the clear().
    std::vector<af::Handle<Projectile>> shells = std::move(newShells);
    newShells.clear();
    for (af::Handle<Projectile>& handle : shells) {
        Projectile* shell = handle.Get();
        // A shell that was destroyed before the frame ended is dropped here without being counted
        // as a shot.
        if (!shell || shell->IsDestroyed() || shell->GetObject().IsDestroyed()) continue;
        af::Object& o = shell->GetObject();
        if (!o.IsActive()) {
            newShells.push_back(handle);  // taken in once its object is active
            continue;
        }
        // The watch doubles as the mark that a shell has been counted, so one that was queued
        // twice still makes one shot.
        if (o.GetComponent<ShellWatch>()) continue;
        o.AddComponent<ShellWatch>(this);
        const TankController* shooter = shell->Owner();
        if (SideShots* side = SideOf(shooter)) side->shots++;
        if (GameManager::instance(GetEngine()) && shooter && shooter == GameManager::instance(GetEngine())->playerController) player.shots++;
        if (tally) tally->Shot(shooter);
    }
}

// ---- BattleSim

BattleSim::BattleSim(SimOptions o) : options(std::move(o)) {
    // Playback overrides what the caller chose: battle, seed and pilot come from the recording.
    // This has to precede the checks and the runtime's creation, which read these options.
    if (options.playback) {
        // The recording says what battle this is; it plays until its frames run out.
        const Replay& recorded = options.playback->Recorded();
        if (!options.dataFolder.empty()) throw std::invalid_argument("a replay plays in a fresh data folder of its own");
        ReplayPlayback::CheckMadeHere(recorded, options.assetFolder);
        options.choice = recorded.start.choice;
        options.seed = recorded.start.seed;
        options.pilot = recorded.start.pilot == ReplayPilot::Ai ? PlayerPilot::Ai : PlayerPilot::Autopilot;
        // No battle time reaches infinity, so the limit in Step never ends a replay; its Done()
        // does.
        options.timeLimit = std::numeric_limits<double>::infinity();
    }
    // Written as a negation so that NaN is refused too, while the infinity set for a replay
    // passes.
    if (!(options.timeLimit > 0)) throw std::invalid_argument("the time limit must be above 0 seconds");
    if (options.dataFolder.empty()) {
        // A non-empty scratchFolder means that this object made the folder and must delete it. It
        // also decides below whether tanks are lent. A folder given by the caller is never
        // removed.
        scratchFolder = MakeScratchFolder();
        options.dataFolder = scratchFolder;
    }
    // The destructor does not run for an object whose constructor throws, so this and the later
    // failure paths remove the scratch folder themselves.
    try {
        // The link and the replay's files have to be in the data folder before the runtime is
        // built on it.
        if (!options.navCacheFolder.empty()) LinkNavCache(options.dataFolder, options.navCacheFolder);
        if (options.playback) options.playback->PrepareDataFolder(options.dataFolder);
        runtime = std::make_unique<GameRuntime>(RuntimeOptions{.dataFolder = options.dataFolder,
                                                               .assetFolder = options.assetFolder,
                                                               .seed = options.seed,
                                                               .fixedFrameTime = SimFrameTime});
    } catch (...) {
        if (!scratchFolder.empty()) std::filesystem::remove_all(scratchFolder);
        throw;
    }
    const BattleChoice& c = options.choice;
    // Checked only now because the number of missions, the map keys and the tank list come from
    // the running runtime.
    std::string problem =
        c.mode == GameMode::Tutorial
            ? "the tutorial is played by its own sim (TutorialSim), not as a battle"
            : CheckBattleChoice(c, static_cast<int>(runtime->Record().missions.size()), runtime->MapKeys());
    // With a scratch folder the tanks are lent; in a folder the caller named, the player must own
    // the chosen tank.
    if (problem.empty()) problem = CheckTanks(runtime->Record(), c, !scratchFolder.empty());
    if (problem.empty()) {
        map = runtime->StartBattle(c);
        if (map.empty()) problem = "the battle could not be started (see the log above)";
    }
    if (!problem.empty()) {
        // The runtime goes before its folder is removed, as in the destructor.
        runtime.reset();
        if (!scratchFolder.empty()) std::filesystem::remove_all(scratchFolder);
        throw std::invalid_argument(problem);
    }
    // The recording begins as the battle's scene is built, in the first frame.
    if (!options.recordFile.empty())
        recording = std::make_unique<BattleRecording>(
            *runtime, RecordingOptions{.seed = options.seed,
                                       .pilot = options.pilot == PlayerPilot::Ai ? ReplayPilot::Ai : ReplayPilot::Autopilot,
                                       .timeLimit = options.timeLimit,
                                       .assetFolder = options.assetFolder,
                                       .firstFile = options.recordFile,
                                       .later = false});
    if (options.playback) {
        try {
            options.playback->Begin(*runtime);
        } catch (...) {
            // The destructor's order repeated by hand: recording, playback, runtime, folder. A
            // change to one of the two places belongs in the other as well.
            recording.reset();
            options.playback->Detach();
            runtime.reset();
            if (!scratchFolder.empty()) std::filesystem::remove_all(scratchFolder);
            throw;
        }
    }
}

BattleSim::~BattleSim() {
    // What watches the runtime goes before it; the runtime then, as its objects still write into
    // the folder while they go.
    recording.reset();
    if (options.playback) options.playback->Detach();
    runtime.reset();
    if (!scratchFolder.empty()) {
        // The error code form keeps a failed removal from throwing out of a destructor. remove_all
        // deletes a symbolic link itself and does not follow it, so a shared navigation cache
        // survives.
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder, ignored);
    }
}

// Time on the engine's clock since the player's tank was found; loading frames before that are not
// part of it, and until then the answer is 0.
double BattleSim::BattleSeconds() const {
    return started ? runtime->Engine().time.time - battleStart : 0;
}

// Called by Step once, on the first frame that has the battle's scene, its player data and the
// player's tank. It takes the starting values that Result later compares with, then attaches the
// driver and the counters.
void BattleSim::OnBattleStarted() {
    GameManager& gm = *GameManager::instance(runtime->Engine());
    started = true;
    battleStart = runtime->Engine().time.time;
    goldBefore = gm.playerData ? gm.playerData->gold : 0;
    // The side sizes are fixed here. Progress and result subtract destroyed tanks from them, so a
    // tank added to the battle later would not be in the totals.
    for (const TankController* t : af::Targets(gm.allTanks))
        (t->team == gm.playerController->team ? allies : enemies)++;
    af::Object& tank = gm.playerController->GetObject();
    if (options.pilot == PlayerPilot::Ai) {
        // The computer's brain as the tank's driver, not through the kit's initialisation,
        // which would make it a bot: the rules still see the player's tank. A replay makes the
        // brain (its creation draws from the generator) but leaves it off the wheel.
        auto* brain = tank.AddComponent<StatePatternEnemy>();
        if (options.playback)
            brain->SetEnabled(false);
        else if (gm.playerController->driveController)
            gm.playerController->driveController->SetDriver(brain);
    } else if (!options.playback) {
        tank.AddComponent<Autopilot>();
    }
    // The counter lives on an engine object of its own and belongs to the engine; this class keeps
    // only a handle to it.
    af::Object* holder = runtime->Engine().CreateObject("SimShotCounter");
    counter.Reset(holder->AddComponent<ShotCounter>());
    tally.Begin(runtime->Engine(), battleStart);
    // A plain pointer into this object. It holds because the destructor resets the runtime, and
    // the counter with it, in its body, before the member tally is destroyed.
    counter->tally = &tally;
}

// Plays one frame and returns whether another should follow. Once it has returned false, further
// calls do nothing. The order within is fixed: frame, start of the battle, end conditions,
// samples, freeze check, progress.
bool BattleSim::Step() {
    if (over) return false;
    const auto wallStart = std::chrono::steady_clock::now();
    af::Engine& engine = runtime->Engine();
    ReplayPlayback* playback = options.playback.get();
    // A replay dictates the length of each frame from its recording; a live run uses the fixed
    // one, which is what makes the same seed repeatable.
    const double dt = playback ? playback->BeforeFrame() : SimFrameTime;
    if (recording) recording->BeforeFrame(dt);
    engine.Frame(dt);
    if (recording) recording->AfterFrame();
    if (playback) playback->AfterFrame();
    ++frames;

    GameManager* gm = GameManager::instance(runtime->Engine());
    // The scene name is compared as well, so that a game manager met while another scene is still
    // up does not start the battle.
    if (!started && gm && runtime->Engine().SceneName() == map && gm->playerData) {
        // The spawner runs at the hub's first frame; until then there is no tank to drive.
        if (gm->playerController) {
            OnBattleStarted();
        } else if (!gm->allTanks.empty() || frames > 10) {
            // Reached when other tanks exist but the player's does not, or from the eleventh frame
            // with no tanks at all. The flag is set before throwing, so a caller that catches this
            // and steps again gets false.
            over = true;
            throw std::invalid_argument("the player's tank was not spawned (does the player own a tank of that side?)");
        }
    }
    if (playback && playback->Done()) over = true;
    if (started) {
        // A replay does not stop at the outcome, because its recording can hold frames after it.
        if (!playback && gm && gm->BattleOutcome() != GameManager::Outcome::None) over = true;
        if (BattleSeconds() >= options.timeLimit) over = true;
        if (BattleSeconds() >= nextSample) {
            // Advanced from the last due time and not from now, so a sample that comes slightly
            // late does not shift the ones after it.
            nextSample += TallyInterval;
            tally.Sample();
        }
        // Time scale 0 without a result is a freeze. Past 6 s the close button of the
        // advertisement is clicked on every further frozen frame for as long as it is found; past
        // 60 s the run ends as stalled.
        if (!over && engine.time.timeScale == 0) {
            frozenSeconds += SimFrameTime;
            if (frozenSeconds > FrozenBeforeClosing)
                if (af::Object* ad = engine.Find("HouseAd"))
                    if (af::Object* close = ad->FindChild("CloseButton"))
                        if (auto* button = close->GetComponent<af::ButtonWidget>()) button->Click();
            if (frozenSeconds > FrozenCutOff) {
                stalled = true;
                over = true;
                af::Log::Error("sim: the game stayed frozen for " + std::to_string(FrozenCutOff) +
                               " s without a result; the run was cut");
            }
        } else {
            frozenSeconds = 0;
        }
        if (options.progress && !over && BattleSeconds() >= nextProgress) {
            nextProgress += ProgressInterval;
            PrintProgress();
        }
    }
    // This extra sample takes in tanks destroyed on the final frame, which falls between two
    // regular samples.
    if (started && over) tally.Sample();  // the last destructions, before the loop stops
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // wallSeconds includes loading, while battleWallSeconds begins with the frame in which the
    // battle started. The speed in the summary is worked out from the second.
    wallSeconds += spent;
    if (started) battleWallSeconds += spent;
    return !over;
}

SimResult BattleSim::Run() {
    while (Step()) {
    }
    // The recording is closed before the result is handed back, so its file is complete when the
    // caller prints.
    if (recording) WriteRecording();
    return Result();
}

void BattleSim::WriteRecording() {
    // Written already on the frame of the outcome; a battle cut at the limit is written now.
    if (recording) recording->Close(Result().result);
}

void BattleSim::PrintProgress() {
    // This is the full Result, which also reads the save file and hashes the battle state, so a
    // progress line costs more than its text suggests. Step calls this only when a progress stream
    // is set.
    const SimResult r = Result();
    std::ostringstream line;
    line << "sim t=" << std::fixed << std::setprecision(0) << r.simSeconds << "s alive "
         << (r.allies - r.alliesDestroyed) << "/" << r.allies << " vs " << (r.enemies - r.enemiesDestroyed) << "/"
         << r.enemies << " shots " << r.playerSide.shots << "/" << r.enemySide.shots << " hits " << r.playerSide.hits
         << "/" << r.enemySide.hits;
    if (const GameManager* gm = GameManager::instance(runtime->Engine()); gm && gm->playerController)
        if (const auto* pilot = gm->playerController->GetObject().GetComponent<Autopilot>())
        {
            const af::Object& tank = gm->playerController->GetObject();
            line << " player " << std::setprecision(0) << gm->playerController->CurrentArmor() << " armour at ("
                 << tank.Position().x << ", " << tank.Position().z << "), " << pilot->Activity();
            if (const TankController* target = pilot->Target())
                line << " " << af::Distance(tank.Position(), target->GetObject().Position()) << " m from its target";
        }
    *options.progress << line.str() << "\n" << std::flush;
}

std::uint64_t BattleSim::StateHash() const { return BattleStateHash(runtime->Engine()); }

// May be called in mid-battle as well as at the end, and even before the battle has started; the
// values then fall back to their defaults and the starting counts.
SimResult BattleSim::Result() const {
    SimResult r;
    const GameManager* gm = GameManager::instance(runtime->Engine());
    r.mode = options.choice.mode;
    r.map = map;
    r.seed = options.seed;
    r.simSeconds = BattleSeconds();
    r.wallSeconds = wallSeconds;
    r.battleWallSeconds = battleWallSeconds;
    r.frames = frames;
    r.stalled = stalled;
    r.allies = allies;
    r.enemies = enemies;
    r.goldBefore = goldBefore;
    r.goldAfter = goldBefore;
    // The default for a run with no outcome, so a battle cut for freezing also reads "timeout" and
    // is told apart by the stalled flag.
    r.result = "timeout";
    if (gm) {
        if (gm->BattleOutcome() == GameManager::Outcome::Won) r.result = "win";
        if (gm->BattleOutcome() == GameManager::Outcome::Lost) r.result = "lose";
        if (gm->playerData) r.goldAfter = gm->playerData->gold;
        // The entry played; a win of the campaign has moved the counter on by then.
        r.mission = r.mode == GameMode::Missions ? options.choice.mission + 1 : gm->CurrentMissionIndex() + 1;
        // The mission number counts from 1 and the list from 0: a choice of 4 is reported as
        // mission 5 and looks up missions[4]. Outside the list the area keeps its default.
        if (gm->playerData && r.mission >= 1 && r.mission <= static_cast<int>(gm->playerData->missions.size()))
            r.area = gm->playerData->missions[static_cast<size_t>(r.mission - 1)].areaType;
        const TankController* playerTank = gm->playerController;
        for (const TankController* t : af::Targets(gm->allTanks)) {
            // Without the player's tank there is no telling whose side a destroyed tank was on, so
            // nothing is counted.
            if (!t || !playerTank || !t->IsDestroy()) continue;
            (t->team == playerTank->team ? r.alliesDestroyed : r.enemiesDestroyed)++;
        }
        r.playerDestroyed = playerTank && playerTank->IsDestroy();
    }
    ReadSaveOutcome(runtime->Save(), r.goldOnDisk, r.saved, r.saveError);
    // The counter exists only once the battle has started; before that the shot counts stay at
    // their defaults.
    if (const ShotCounter* c = counter.Get()) {
        r.player = c->player;
        r.playerSide = c->playerSide;
        r.enemySide = c->enemySide;
    }
    r.size = options.choice.size;
    r.side = options.choice.side;
    r.pilot = options.pilot;
    r.tanks = tally.Tanks();
    r.firstKillSeconds = tally.FirstKillSeconds();
    r.stuckPeriods = tally.StuckPeriods();
    r.stateHash = StateHash();
    return r;
}

// ---- output

std::string BattleDescription(GameMode mode, int mission, const std::string& map, AreaType area, std::uint64_t seed) {
    std::string text = "on " + map + ", area " + EnumName(area) + " (" + ModeName(mode);
    if (mode == GameMode::Missions) text += ", mission " + std::to_string(mission);
    return text + ", seed " + std::to_string(seed) + ")";
}

void ReadSaveOutcome(const SaveDataContainer& save, std::optional<float>& goldOnDisk, std::optional<bool>& saved,
                     std::string& saveError) {
    // Three states come out of this: unset when no save was tried, true when the last one
    // succeeded, false with a message when it failed.
    if (save.SaveTried()) {
        saved = save.LastSaveError().empty();
        saveError = save.LastSaveError();
    }
    // Read back from the file apart from the save attempt, so the gold may be known even when this
    // run never saved, as long as an earlier file is there.
    try {
        goldOnDisk = SaveDataContainer::ReadFile(save.FilePath()).Gold;
    } catch (const std::exception&) {
        // No file, or none the game could read: nothing on disk to report.
    }
}

std::string ResultJson(const SimResult& r) {
    // Multiplying, rounding and dividing limits the decimals: 12.3456 becomes 1234.56, then 1235,
    // then 12.35. Values that are not known are written as null and not left out, so a reader
    // finds the same keys each time.
    nlohmann::json j{
        {"result", r.result},
        {"mode", ModeName(r.mode)},
        {"mission", r.mission},
        {"map", r.map},
        {"area", EnumName(r.area)},
        {"seed", r.seed},
        {"simSeconds", std::round(r.simSeconds * 100) / 100},
        {"wallSeconds", std::round(r.wallSeconds * 1000) / 1000},
        {"battleWallSeconds", std::round(r.battleWallSeconds * 1000) / 1000},
        {"frames", r.frames},
        {"allies", r.allies},
        {"enemies", r.enemies},
        {"enemiesDestroyed", r.enemiesDestroyed},
        {"alliesDestroyed", r.alliesDestroyed},
        {"playerDestroyed", r.playerDestroyed},
        {"shotsFired", {{"player", r.player.shots}, {"playerSide", r.playerSide.shots}, {"enemySide", r.enemySide.shots}}},
        {"hits", {{"player", r.player.hits}, {"playerSide", r.playerSide.hits}, {"enemySide", r.enemySide.hits}}},
        {"goldBefore", r.goldBefore},
        {"goldAfter", r.goldAfter},
        {"goldOnDisk", r.goldOnDisk ? nlohmann::json(*r.goldOnDisk) : nlohmann::json()},
        {"saved", r.saved ? nlohmann::json(*r.saved) : nlohmann::json()},
        {"stateHash", HashText(r.stateHash)},
        {"stalled", r.stalled},
        {"size", EnumName(r.size)},
        {"side", EnumName(r.side)},
        {"pilot", r.pilot == PlayerPilot::Ai ? "ai" : "autopilot"},
        {"firstKillSeconds", r.firstKillSeconds < 0 ? nlohmann::json(nullptr) : nlohmann::json(std::round(r.firstKillSeconds * 100) / 100)},
        {"stuckPeriods", r.stuckPeriods},
    };
    nlohmann::json tanks = nlohmann::json::array();
    for (const TankTally& t : r.tanks) {
        nlohmann::json stuck = nlohmann::json::array();
        for (const StuckPeriod& p : t.stuck)
            stuck.push_back({{"start", std::round(p.startSeconds * 10) / 10}, {"x", std::round(p.x)}, {"z", std::round(p.z)}});
        // A negative time stands for something that did not happen and becomes null, so it cannot
        // be mistaken for an event at the start.
        auto seconds = [](double v) { return v < 0 ? nlohmann::json(nullptr) : nlohmann::json(std::round(v * 100) / 100); };
        tanks.push_back({{"type", t.type},
                         {"side", t.side},
                         {"role", t.role},
                         {"price", t.price},
                         {"shots", t.shots},
                         {"hits", t.hits},
                         {"kills", t.kills},
                         {"damageDealt", std::round(t.damageDealt * 10) / 10},
                         {"firstKillSeconds", seconds(t.firstKillSeconds)},
                         {"destroyedSeconds", seconds(t.destroyedSeconds)},
                         {"stuck", std::move(stuck)}});
    }
    j["tanks"] = std::move(tanks);
    // An empty optional is not equal to false, so the key appears after a failed save but not when
    // no save was tried.
    if (r.saved == false) j["saveError"] = r.saveError;
    return j.dump();
}

std::string ResultSummary(const SimResult& r) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1);
    // Whatever is neither "win" nor "lose" reads as TIMEOUT, a frozen run included.
    const char* verdict = r.result == "win" ? "WIN" : r.result == "lose" ? "LOSS" : "TIMEOUT";
    s << verdict << " " << BattleDescription(r.mode, r.mission, r.map, r.area, r.seed) << " after " << r.simSeconds
      << " s of battle\n";
    s << "  enemies destroyed " << r.enemiesDestroyed << "/" << r.enemies << ", allies lost " << r.alliesDestroyed
      << "/" << r.allies << (r.playerDestroyed ? " (the player's tank among them)" : "") << "\n";
    s << "  player's side: " << r.playerSide.shots << " shots, " << r.playerSide.hits << " hits (the player "
      << r.player.shots << " shots, " << r.player.hits << " hits)\n";
    s << "  enemy side:    " << r.enemySide.shots << " shots, " << r.enemySide.hits << " hits\n";
    s << "  gold " << r.goldBefore << " -> " << r.goldAfter;
    if (r.goldOnDisk) s << " (on disk: " << *r.goldOnDisk << ")";
    if (r.saved == false) s << "; the progress was NOT saved: " << r.saveError;
    s << "\n";
    s << "  " << r.frames << " frames in " << std::setprecision(2) << r.wallSeconds << " s of wall time";
    // The check avoids a division by zero when the battle never started. A battle of 120 s played
    // in 4 s of wall time shows as 30.0x.
    if (r.battleWallSeconds > 0)
        s << " (the battle " << std::setprecision(1) << r.simSeconds / r.battleWallSeconds << "x real time)";
    s << "\n";
    if (r.stalled) s << "  the game froze without a result; the run was cut\n";
    return s.str();
}

// ---- command line

void ParseTankChoice(const std::string& text, BattleChoice& choice) {
    // Splits a list such as player=A,enemies=B. Empty parts are skipped, so an empty text leaves
    // the choice as it is, and when a key is repeated the last one wins.
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        if (part.empty()) continue;
        // Only the first equals sign divides, so a name may contain another one. Without any, find
        // gives npos and the whole part is quoted in the error.
        const size_t eq = part.find('=');
        const std::string who = part.substr(0, eq);
        const std::string name = eq == std::string::npos ? "" : part.substr(eq + 1);
        if (name.empty()) throw std::invalid_argument("--tanks: '" + part + "' is not WHO=TANK");
        if (who == "player")
            choice.playerTank = name;
        else if (who == "allies")
            choice.allyTank = name;
        else if (who == "enemies")
            choice.enemyTank = name;
        else
            throw std::invalid_argument("--tanks: '" + who + "' must be player, allies or enemies");
    }
}

// The inverse of ParseTankChoice: the player's tank A and the enemies' tank B give
// "player=A,enemies=B", and tanks that were not chosen are left out.
std::string TankChoiceText(const BattleChoice& c) {
    std::string out;
    auto add = [&](const char* who, const std::string& name) {
        if (!name.empty()) out += (out.empty() ? "" : ",") + std::string(who) + "=" + name;
    };
    add("player", c.playerTank);
    add("allies", c.allyTank);
    add("enemies", c.enemyTank);
    return out;
}

// The options are bound to this object's members, which CLI11 fills during parsing, so the object
// must stay in place until then. The defaults shown in the help are the members' values at this
// moment.
SimCommandLine::SimCommandLine(CLI::App& cli) {
    command = cli.add_subcommand("sim", "Play a headless battle (or the tutorial) with the player's tank on autopilot");
    battle = std::make_unique<BattleOptions>(
        command, BattleOptionDefaults{.mission = 0, .seed = 1,
                                      .seedHelp = "Random seed; the same seed gives the same battle (default: 1)"});
    command->add_option("--data-dir", dataDir,
                        "Folder of the save file and preferences (default: a fresh temporary folder, "
                        "so the player's progress is not touched)");
    command->add_option("--nav-cache", navCacheDir,
                        "Folder of the navigation meshes, shared by runs with data folders of their own "
                        "(default: the data folder's own)");
    command->add_option("--assets", assetDir, AssetOptionHelp);
    command->add_option("--time-limit", timeLimit, "Simulated seconds of battle before a timeout")
        ->capture_default_str();
    command->add_option("--relay", relay,
                        "Multiplayer: the relay as HOST:PORT (default: ARMORFALL_RELAY, the data folder's "
                        "network-settings.json, else a relay hosted in this process)");
    command->add_option("--matchmaking-seconds", matchmakingSeconds,
                        "Multiplayer: the countdown of a room this player creates")
        ->capture_default_str();
    command->add_option("--round-seconds", roundSeconds, "Multiplayer: the round time of a room this player creates")
        ->capture_default_str();
    command->add_option("--ready-timeout", readyTimeout,
                        "Multiplayer: seconds the master waits for every player's tank before it starts without them")
        ->capture_default_str();
    command->add_flag("--json", json, "Print the result as one JSON object on stdout");
    command->add_option("--tanks", tanks,
                        "Fix tank types: player=NAME,allies=NAME,enemies=NAME (any of them; allies and enemies are "
                        "the computer tanks of the player's side and of the other side)");
    command->add_option("--player", player,
                        "Who plays the player's tank: autopilot, or ai (the computer tanks' brain; the rules still "
                        "treat it as the player's tank)")
        ->capture_default_str();
    command->add_option("--record", recordFile, "Record the battle into this replay file (armorfall replay FILE)");
    command->add_flag("--quiet", quiet, "No progress lines, only errors in the log");
}

SimCommandLine::~SimCommandLine() = default;

bool SimCommandLine::Parsed() const { return command->parsed(); }

// Validates everything before any runtime is made. A bad option prints one line and gives exit
// code 2; otherwise the code is that of the sim chosen.
int SimCommandLine::Run() {
    auto fail = [](const std::string& message) {
        std::cerr << "armorfall sim: " << message << "\n";
        return 2;
    };
    SimOptions o;
    if (const std::string problem = battle->Read(o.choice, o.seed); !problem.empty()) return fail(problem);
    // Infinity is refused here although BattleSim accepts it, since a live battle without an
    // outcome might then never end.
    if (!(timeLimit > 0) || !std::isfinite(timeLimit)) return fail("--time-limit must be a number of seconds above 0");
    try {
        ParseTankChoice(tanks, o.choice);
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    }
    if (player == "autopilot")
        o.pilot = PlayerPilot::Autopilot;
    else if (player == "ai")
        o.pilot = PlayerPilot::Ai;
    else
        return fail("--player must be autopilot or ai, got '" + player + "'");
    o.recordFile = recordFile;
    // The training ground has no navigation mesh to share.
    if (o.choice.mode == GameMode::Tutorial && command->count("--nav-cache"))
        return fail("--nav-cache is not for --mode tutorial");
    for (const char* option : {"--tanks", "--player", "--record"})
        if (o.choice.mode == GameMode::Tutorial && command->count(option))
            return fail(std::string(option) + " is not for --mode tutorial");

    const bool online = o.choice.mode == GameMode::Multiplayer;
    for (const char* option : {"--relay", "--matchmaking-seconds", "--round-seconds", "--ready-timeout"})
        if (!online && command->count(option)) return fail(std::string(option) + " is for --mode multiplayer");
    if (online) {
        if (command->count("--time-limit")) return fail("--time-limit is not for --mode multiplayer (the room's round time is --round-seconds)");
        if (matchmakingSeconds < 1 || matchmakingSeconds > 3600) return fail("--matchmaking-seconds must be from 1 to 3600");
        // Phrased as a negated range so that NaN, which fails every comparison, is refused along
        // with numbers outside it.
        if (!(roundSeconds >= 1 && roundSeconds <= 3600)) return fail("--round-seconds must be from 1 to 3600");
        if (!(readyTimeout >= 1 && readyTimeout <= 600)) return fail("--ready-timeout must be from 1 to 600");
        MultiplayerSimOptions m;
        m.side = o.choice.side;
        m.seed = o.seed;
        m.assetFolder = AssetFolder(assetDir);
        if (!dataDir.empty()) m.dataFolder = DataFolder(dataDir);
        m.navCacheFolder = navCacheDir;
        m.relay = relay;
        m.matchmakingSeconds = matchmakingSeconds;
        m.roundSeconds = static_cast<float>(roundSeconds);
        m.readyTimeoutSeconds = static_cast<float>(readyTimeout);
        if (!quiet) m.progress = &std::cerr;
        af::Log::SetMinimumLevel(quiet ? af::LogLevel::Error : af::LogLevel::Warning);
        return RunMultiplayerSim(m, json, "armorfall sim");
    }

    o.timeLimit = timeLimit;
    o.assetFolder = AssetFolder(assetDir);
    // Left empty when no folder was named, which is how BattleSim knows to make a temporary one
    // and to lend tanks.
    if (!dataDir.empty()) o.dataFolder = DataFolder(dataDir);
    o.navCacheFolder = navCacheDir;
    if (!quiet) o.progress = &std::cerr;
    af::Log::SetMinimumLevel(quiet ? af::LogLevel::Error : af::LogLevel::Warning);
    return RunBattleSim(o, json, "armorfall sim");
}

// Turns exceptions into exit codes: 2 for a request that cannot be carried out, 1 for a failure on
// the way. invalid_argument must be caught first, as it derives from std::exception and the second
// handler would take it.
int ExitCodeOfRun(const std::string& who, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::invalid_argument& e) {
        std::cerr << who << ": " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << who << ": " << e.what() << "\n";
        return 1;
    }
}

int RunBattleSim(const SimOptions& options, bool json, const std::string& who) {
    // Has to branch off before a BattleSim is made, because its constructor refuses the tutorial.
    if (options.choice.mode == GameMode::Tutorial) return RunTutorialSim(TutorialOptionsOf(options), json, who);
    return ExitCodeOfRun(who, [&] {
        BattleSim sim(options);
        SimResult r = sim.Run();
        std::cout << (json ? ResultJson(r) + "\n" : ResultSummary(r)) << std::flush;
        // The result is printed already, so a failed save changes the exit code to 1 without
        // hiding the battle. A lost or timed-out battle still gives 0; scripts must read the
        // result itself.
        if (r.saved == false) {
            std::cerr << who << ": the battle's progress was not saved: " << r.saveError << "\n";
            return 1;
        }
        return 0;
    });
}

} // namespace app
