// Cost of a whole headless battle against the bare libraries' cost for the same work, per map.
//
// BM_SimBattlefield8v8/<map>: an 8-against-8 battlefield battle (size Three) with the player's
// tank on the autopilot, one frame of 0.02 s per iteration on the calling thread, from seed 1
// past its first 50 frames; a battle that ends is replaced by the next seed outside the timing.
// BM_BareFloor8v8/<map>: the same frames of the same battles, recorded (untimed) and done again
// by bare Bullet and bare Detour (bare_world.h): the same static geometry, the same bodies where
// the battle had them, the same rays one by one, the same overlap tests, steps and path queries.
// Its speed is the floor; `game_over_floor` is the battle's cost over the floor's, from the same
// run (run the BM_Sim benchmark first, as the filter below does). Counters: simulated seconds per
// wall second, and per simulated second the physics steps, rays, overlaps and path queries.
//   taskset -c 3 armorfall-bench --benchmark_filter='BM_(Sim|Bare)'
// The NoDetectionZone variant turns off the sphere of the player's detection zone (a trigger
// that only raises the "enemy detected" marker), to show what that one collider costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "bare_world.h"
#include "battle_record.h"
#include "game/app/SimCommand.h"
#include "game/battle/GameManager.h"
#include "game/combat/Detecter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

namespace fs = std::filesystem;

// Frames of battle each benchmark plays: a minute of battle on each map.
constexpr int Frames = 3000;
constexpr const char* Maps[] = {"Steppe", "Village", "Forest", "Ruins"};

const fs::path& NavCache() {
    static const fs::path path = fs::temp_directory_path() / ("armorfall-sim-bench-" + std::to_string(::getpid()));
    return path;
}

struct CacheCleanup {
    ~CacheCleanup() {
        std::error_code ignored;
        fs::remove_all(NavCache(), ignored);
    }
} cleanup;

// The battle's simulated seconds per wall second, by map, for the floor benchmark to set beside.
std::map<std::string, double>& GameSpeed() {
    static std::map<std::string, double> speeds;
    return speeds;
}

std::unique_ptr<app::BattleSim> NewBattle(const std::string& map, std::uint64_t seed, bool detectionZone = true) {
    app::SimOptions o;
    o.choice.mode = GameMode::Battlefield;
    o.choice.size = BattleFieldType::Three;
    o.choice.map = map;
    o.seed = seed;
    o.assetFolder = ARMORFALL_ASSET_DIR;
    o.navCacheFolder = NavCache();
    o.timeLimit = 1e9;
    auto sim = std::make_unique<app::BattleSim>(o);
    // Past the spawn and the first plans, so iterations time the battle itself.
    for (int i = 0; i < 50 && sim->Step(); ++i) {
    }
    if (!detectionZone)
        for (Detecter* zone : sim->Runtime().Engine().FindAll<Detecter>())
            if (auto* sphere = zone->GetObject().GetComponent<af::SphereCollider>()) sphere->SetEnabled(false);
    return sim;
}

// What a stretch of battle asked of the libraries, summed over its battles.
struct Queries : af::NavQueryListener {
    double steps = 0, rays = 0, overlaps = 0, paths = 0;
    void PathQueried(af::NavVec3, af::NavVec3) override { ++paths; }

    void Report(benchmark::State& state, double simulated) const {
        state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
        state.counters["steps_per_sim_s"] = steps / simulated;
        state.counters["rays_per_sim_s"] = rays / simulated;
        state.counters["overlaps_per_sim_s"] = overlaps / simulated;
        state.counters["paths_per_sim_s"] = paths / simulated;
    }
};

// Counts one battle's queries from now until Take().
class Counting {
public:
    Counting(app::BattleSim& sim, Queries& into) : into(into) {
        af::Engine& engine = sim.Runtime().Engine();
        world = engine.Service<af::PhysicsWorld>();
        const af::Navigation* navigation = engine.Service<af::Navigation>();
        mesh = navigation ? navigation->Mesh() : nullptr;
        if (mesh) mesh->SetListener(&into);
        if (world) steps = world->StepCount(), rays = world->RayCount(), overlaps = world->OverlapCount();
    }
    ~Counting() {
        if (mesh) mesh->SetListener(nullptr);
        if (!world) return;
        into.steps += static_cast<double>(world->StepCount() - steps);
        into.rays += static_cast<double>(world->RayCount() - rays);
        into.overlaps += static_cast<double>(world->OverlapCount() - overlaps);
    }

private:
    Queries& into;
    af::PhysicsWorld* world = nullptr;
    const af::NavMesh* mesh = nullptr;
    std::uint64_t steps = 0, rays = 0, overlaps = 0;
};

void SimBattlefield8v8(benchmark::State& state, const std::string& map, bool detectionZone) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    std::uint64_t seed = 1;
    auto sim = NewBattle(map, seed, detectionZone);
    Queries queries;
    auto counting = std::make_unique<Counting>(*sim, queries);
    std::int64_t battles = 1;
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool going = sim->Step();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!going) {
            // A battle ended: the next seed, its set-up outside the timing.
            state.PauseTiming();
            counting.reset();
            sim.reset();
            sim = NewBattle(map, ++seed, detectionZone);
            counting = std::make_unique<Counting>(*sim, queries);
            ++battles;
            state.ResumeTiming();
        }
    }
    counting.reset();
    sim.reset();
    const double simulated = static_cast<double>(state.iterations()) * app::SimFrameTime;
    queries.Report(state, simulated);
    state.counters["battles"] = static_cast<double>(battles);
    if (detectionZone && wall > 0) GameSpeed()[map] = simulated / wall;
}

// Plays and records the next battle of the sequence (at most `frames` frames of it), untimed.
struct Recorded {
    std::unique_ptr<app::BattleSim> sim;  // alive while its record is replayed: the mesh is its
    bench::RecordedBattle battle;
    std::unique_ptr<bench::BareWorld> bare;
};

std::unique_ptr<Recorded> RecordBattle(const std::string& map, std::uint64_t seed, int frames) {
    auto r = std::make_unique<Recorded>();
    r->sim = NewBattle(map, seed);
    bench::BattleRecorder recorder;
    recorder.Start(r->sim->Runtime().Engine(), r->battle);
    for (int i = 0; i < frames; ++i) {
        const bool going = r->sim->Step();
        recorder.EndFrame();
        if (!going) break;
    }
    recorder.Stop();
    r->bare = std::make_unique<bench::BareWorld>(r->battle);
    return r;
}

void BareFloor8v8(benchmark::State& state, const std::string& map) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    std::uint64_t seed = 1;
    const int frames = static_cast<int>(state.max_iterations);
    int left = frames;
    auto recorded = RecordBattle(map, seed, left);
    left -= static_cast<int>(recorded->battle.frames.size());
    size_t next = 0;
    Queries queries;
    int hits = 0;
    double wall = 0;
    auto count = [&](const bench::RecordedBattle& b) {
        for (const bench::RecordedFrame& f : b.frames) {
            queries.steps += f.steps;
            queries.rays += static_cast<double>(f.rays.size());
            queries.overlaps += static_cast<double>(f.overlaps.size());
            queries.paths += static_cast<double>(f.paths.size());
        }
    };
    count(recorded->battle);
    for (auto _ : state) {
        if (next == recorded->battle.frames.size()) {
            state.PauseTiming();
            recorded.reset();
            recorded = RecordBattle(map, ++seed, std::max(left, 1));
            left -= static_cast<int>(recorded->battle.frames.size());
            count(recorded->battle);
            next = 0;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        hits += recorded->bare->Replay(next++);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    recorded.reset();
    benchmark::DoNotOptimize(hits);
    const double simulated = static_cast<double>(state.iterations()) * app::SimFrameTime;
    queries.Report(state, simulated);
    // The battle's cost per simulated second over the floor's, both of this run.
    if (auto game = GameSpeed().find(map); game != GameSpeed().end() && wall > 0) {
        state.counters["game_sim_s_per_wall_s"] = game->second;
        state.counters["game_over_floor"] = (simulated / wall) / game->second;
    }
}

const int registered = [] {
    for (const char* map : Maps) {
        benchmark::RegisterBenchmark((std::string("BM_SimBattlefield8v8/") + map).c_str(), SimBattlefield8v8,
                                     std::string(map), true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Frames)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_BareFloor8v8/") + map).c_str(), BareFloor8v8, std::string(map))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Frames)
            ->UseRealTime();
    }
    for (const char* map : {"Steppe", "Village"})
        benchmark::RegisterBenchmark((std::string("BM_SimBattlefield8v8NoDetectionZone/") + map).c_str(),
                                     SimBattlefield8v8, std::string(map), false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Frames)
            ->UseRealTime();
    return 0;
}();

}  // namespace
