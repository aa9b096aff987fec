// Cost of the tracked-vehicle kit in a battle-sized scene: 16 tanks from the shipped templates
// driving circles on a 400 m heightfield. One iteration is one frame carrying exactly one
// physics step: every drive's suspension rays and track forces, the world step, the guns'
// laying and the track animation. The variants take the kit's drives off (the world alone) and
// let the tanks stand, to show what driving itself costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/scenes/TankTemplates.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/TankCommand.h"

namespace {

using namespace af;

constexpr float FieldSize = 400;
constexpr float CellSize = 2;

float Hills(float x, float z) { return 3 * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 1.5f * std::sin((x + z) * 0.07f); }

struct Battlefield {
    Engine engine;
    PhysicsWorld& world = engine.AddService<PhysicsWorld>();
    std::vector<DriveController*> drives;
    std::vector<std::unique_ptr<HeldCommand>> drivers;

    Battlefield(bool driving, bool drivesOn) {
        Log::SetMinimumLevel(LogLevel::Warning);
        auto tanks = TankTemplates::RegisterAll(engine, ARMORFALL_ASSET_DIR);
        Object* ground = engine.CreateObject("terrain");
        ground->localPosition = {-FieldSize / 2, 0, -FieldSize / 2};
        int samples = static_cast<int>(FieldSize / CellSize) + 1;
        std::vector<float> heights;
        for (int r = 0; r < samples; ++r)
            for (int c = 0; c < samples; ++c)
                heights.push_back(Hills(c * CellSize - FieldSize / 2, r * CellSize - FieldSize / 2));
        auto* field = ground->AddComponent<HeightfieldCollider>();
        field->SetHeights(samples, samples, CellSize, std::move(heights));

        for (int i = 0; i < 16; ++i) {
            float x = static_cast<float>(i % 4) * 40 - 60, z = static_cast<float>(i / 4) * 40 - 60;
            const TankDefinition& def = tanks[static_cast<size_t>(i) % tanks.size()];
            Object* tank = engine.Instantiate(TankTemplates::TankTemplate(def.name), {x, Hills(x, z) + 1.2f, z},
                                              Quat::AngleAxis(static_cast<float>(i) * 37, Vec3::Up()));
            auto* drive = tank->GetComponent<DriveController>();
            auto& driver = *drivers.emplace_back(std::make_unique<HeldCommand>());
            driver.command.throttle = driving ? 1.0f : 0.0f;
            driver.command.steering = driving ? (i % 2 ? 0.6f : -0.6f) : 0.0f;
            driver.command.turret = 0.5f;
            drive->SetDriver(&driver);
            drive->SetEnabled(drivesOn);
            drives.push_back(drive);
        }
        for (int i = 0; i < 150; ++i) engine.Frame(0.02f);  // settled and up to speed
    }
};

void Run(benchmark::State& state, bool driving, bool drivesOn) {
    auto field = std::make_unique<Battlefield>(driving, drivesOn);
    for (auto _ : state) field->engine.Frame(0.02f);
    float speed = 0;
    int grounded = 0, upright = 0;
    for (auto* d : field->drives) {
        speed += std::fabs(d->SpeedKmh());
        grounded += d->GroundedWheels();
        upright += d->GetObject().Up().y > 0.8f ? 1 : 0;
    }
    state.counters["upright"] = upright;
    state.counters["km/h"] = speed / static_cast<float>(field->drives.size());
    state.counters["wheels grounded"] = grounded;
}

void BM_Vehicle16TanksDriving(benchmark::State& state) { Run(state, true, true); }
void BM_Vehicle16TanksStanding(benchmark::State& state) { Run(state, false, true); }
void BM_Vehicle16TanksNoDrive(benchmark::State& state) { Run(state, false, false); }

} // namespace

BENCHMARK(BM_Vehicle16TanksDriving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vehicle16TanksStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vehicle16TanksNoDrive)->Unit(benchmark::kMicrosecond);
