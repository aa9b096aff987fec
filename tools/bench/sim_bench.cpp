// Cost of a whole headless battle: an 8-against-8 battlefield battle (size Three) with the
// player's tank on the autopilot, one frame of 0.02 s per iteration, on the calling thread.
// The counter sim_s_per_wall_s is the speed against real time on one core; set it beside
// BM_PhysicsStep16TanksAwake16Rays/1, BM_Vehicle16TanksDriving and BM_NavFindPath/* of the same
// binary to see what share of a frame the physics step and the path queries take:
//   armorfall-bench --benchmark_filter='BM_Sim|BM_PhysicsStep16TanksAwake16Rays/1|BM_Vehicle16TanksDriving|BM_NavFindPath/Steppe'
// The NoDetectionZone variant turns off the sphere of the player's detection zone (a trigger
// that only raises the "enemy detected" marker), to show what that one collider costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/app/SimCommand.h"
#include "game/battle/GameManager.h"
#include "game/combat/Detecter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Colliders.h"

namespace {

namespace fs = std::filesystem;

const fs::path& NavCache() {
    static const fs::path path = fs::temp_directory_path() / ("armorfall-sim-bench-" + std::to_string(::getpid()));
    return path;
}

std::unique_ptr<app::BattleSim> NewBattle(const std::string& map, std::uint64_t seed, bool detectionZone) {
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

void SimBattlefield8v8(benchmark::State& state, const std::string& map, bool detectionZone) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    std::uint64_t seed = 1;
    auto sim = NewBattle(map, seed, detectionZone);
    const GameManager* hub = GameManager::instance(sim->Runtime().Engine());
    int tanks = static_cast<int>(hub ? hub->allTanks.size() : 0);
    std::int64_t battles = 1;
    for (auto _ : state) {
        if (!sim->Step()) {
            // A battle ended: the next seed, its set-up outside the timing.
            state.PauseTiming();
            sim.reset();
            sim = NewBattle(map, ++seed, detectionZone);
            ++battles;
            state.ResumeTiming();
        }
    }
    sim.reset();
    std::error_code ignored;
    fs::remove_all(NavCache(), ignored);
    const double simulated = static_cast<double>(state.iterations()) * app::SimFrameTime;
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["tanks"] = tanks;
    state.counters["battles"] = static_cast<double>(battles);
}

const int registered = [] {
    for (const char* map : {"Steppe", "Village"}) {
        benchmark::RegisterBenchmark((std::string("BM_SimBattlefield8v8/") + map).c_str(), SimBattlefield8v8,
                                     std::string(map), true)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3);
        benchmark::RegisterBenchmark((std::string("BM_SimBattlefield8v8NoDetectionZone/") + map).c_str(),
                                     SimBattlefield8v8, std::string(map), false)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3);
    }
    return 0;
}();

} // namespace
