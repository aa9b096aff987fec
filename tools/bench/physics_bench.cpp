// Cost of one physics step of a battle-sized scene: 16 boxes of 30 t resting on a 400 m × 400 m
// heightfield, plus 16 ray casts (the shape of a frame with a few tanks' probes and shells).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

// Builds the scene the benchmarks here share, terrain first, then the tanks, then a settling run,
// so that timing starts with the boxes already down. Each benchmark makes its own, outside its
// timed loop.
struct Battlefield {
    explicit Battlefield(bool sleeping, float cell = 1) {
        af::Object* terrain = engine.CreateObject("terrain");
        terrain->localPosition = {-200, 0, -200};
        // A grid has one more sample than cells along a side: 401 for 1 m cells, 101 for 4 m. The
        // cast rounds down, so a cell that does not divide 400 gives a shorter field (3 m: 134
        // samples, 399 m).
        const int n = static_cast<int>(400 / cell) + 1;
        std::vector<float> heights(static_cast<size_t>(n) * n);
        // Rows lie one after another. The indices are scaled by the cell, so the waves depend on
        // metres and both grid sizes sample the same hills, within 2 m of zero.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                heights[static_cast<size_t>(r) * n + static_cast<size_t>(c)] =
                    2.0f * std::sin(0.05f * cell * static_cast<float>(c)) * std::cos(0.04f * cell * static_cast<float>(r));
        terrain->AddComponent<af::HeightfieldCollider>()->SetHeights(n, n, cell, std::move(heights));
        // The tanks stand 20 m apart in x, from -150 to 150, with z cycling through 0, 10, 20 and
        // 30. They start at y = 4, above the highest crest, and drop.
        for (int i = 0; i < 16; ++i) {
            af::Object* tank = engine.CreateObject("tank");
            tank->localPosition = {-150.0f + 20.0f * static_cast<float>(i), 4, 10.0f * static_cast<float>(i % 4)};
            tank->AddComponent<af::BoxCollider>()->size = {3, 2, 6};
            auto* body = tank->AddComponent<af::Body>();
            body->SetMass(30000);
            body->SetSleepingAllowed(sleeping);
            tanks.push_back(tank);
        }
        // 200 frames of 0.02 s are 4 s of simulated time.
        for (int i = 0; i < 200; ++i) engine.Frame(0.02);  // settle
    }
    // Must stay declared before world, whose initialiser calls into it.
    af::Engine engine;
    af::PhysicsWorld& world = engine.AddService<af::PhysicsWorld>();
    std::vector<af::Object*> tanks;
};

// range(0): terrain cell size in metres. A box on a fine grid touches many triangles, and
// Bullet tests each one.
void StepWithRays(benchmark::State& state, bool sleeping) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    Battlefield field(sleeping, static_cast<float>(state.range(0)));
    int hits = 0;
    for (auto _ : state) {
        field.engine.Frame(0.02);
        for (af::Object* tank : field.tanks) {
            // The ray starts above the tank and points down, so the tank's own box is in its way
            // before the ground.
            auto hit = field.world.Raycast(tank->Position() + af::Vec3{0, 5, 0}, {0, -1, 0}, 20);
            hits += hit ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    // Read after the timed loop, to show whether the tanks really slept or stayed awake as the
    // variant intends.
    int asleep = 0;
    for (af::Object* tank : field.tanks) asleep += tank->GetComponent<af::Body>()->IsSleeping() ? 1 : 0;
    state.counters["asleep"] = asleep;
    // An average per iteration, 16 at most, one for each tank.
    state.counters["rays_hit"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

void BM_PhysicsStep16TanksAwake16Rays(benchmark::State& state) { StepWithRays(state, false); }
void BM_PhysicsStep16TanksAsleep16Rays(benchmark::State& state) { StepWithRays(state, true); }

void BM_PhysicsRaycastAcrossTerrain(benchmark::State& state) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    Battlefield field(false);
    float x = -190;
    for (auto _ : state) {
        // The ray sinks 1 m for every 10 m of x, so from 30 m up it needs 280 m to come down to
        // crest height. Started beyond x = -80 it passes the field's edge first, so the sweep
        // mixes long descents with rays that leave above the ground.
        auto hit = field.world.Raycast({x, 30, -190}, {1, -0.1f, 1});
        benchmark::DoNotOptimize(hit);
        // Starts run from -190 to 153 in steps of 7, 50 in all, then repeat, so successive rays
        // cross different ground.
        x = x > 150 ? -190 : x + 7;
    }
}

void BM_PhysicsOverlapSphere(benchmark::State& state) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    Battlefield field(false);
    for (auto _ : state) {
        // Tank 5 was placed at x = -50, z = 10, about 22 m from its nearest neighbours: a 5 m
        // sphere holds it alone, a 30 m one reaches tanks 4 and 6 too. No frame runs in the loop,
        // so the query stays the same.
        auto found = field.world.OverlapSphere(field.tanks[5]->Position(), static_cast<float>(state.range(0)));
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_PhysicsStep16TanksAwake16Rays)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep16TanksAsleep16Rays)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsRaycastAcrossTerrain)->Unit(benchmark::kMicrosecond);
// range(0): radius in metres; the terrain triangles under the sphere dominate.
BENCHMARK(BM_PhysicsOverlapSphere)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
