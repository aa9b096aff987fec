// One tank command, whoever gives it: the same commands step by step leave a tank in the same
// pose (bit for bit) whether they came from keys through the input system and the on-screen
// controls, from a computer's brain, or from a recorded list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/ai/StatePatternEnemy.h"
#include "game/app/PlayerControls.h"
#include "game/scenes/TankTemplates.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/TankCommand.h"

namespace {

using af::Key;

// Which keys are down during which frames (one 0.02 s frame is one physics step).
struct KeyPhase {
    int frames;
    std::vector<Key> held;
};
const std::vector<KeyPhase> Script = {
    {40, {Key::W}},                       // drive off
    {40, {Key::W, Key::D, Key::E}},       // curve right, turret right
    {30, {Key::Space, Key::R}},           // fire (held: every reload), gun up
    {40, {Key::S, Key::A, Key::Q, Key::F}},  // back out to the left, turret and gun back
    {30, {}},                             // stand
};

struct Pose {
    af::Vec3 position;
    af::Quat rotation;
    float turret = 0, elevation = 0, loading = 0;
    int shells = 0;
    bool operator==(const Pose& o) const {
        // Bit for bit: the same floats, not nearly the same.
        return std::memcmp(&position, &o.position, sizeof position) == 0 &&
               std::memcmp(&rotation, &o.rotation, sizeof rotation) == 0 && turret == o.turret &&
               elevation == o.elevation && loading == o.loading && shells == o.shells;
    }
};

// A fresh run: a flat field and one catalogue tank at rest.
struct TankRun {
    af::Engine engine{af::EngineSettings{.seed = 1, .fixedFrameTime = 0.02}};
    af::DriveController* drive = nullptr;
    af::GunController* gun = nullptr;

    TankRun() {
        af::Log::SetMinimumLevel(af::LogLevel::Warning);
        engine.AddService<af::PhysicsWorld>();
        TankTemplates::RegisterAll(engine, ARMORFALL_TEST_ASSETS);
        af::Object* ground = engine.CreateObject("ground");
        ground->localPosition = {0, -1, 0};
        ground->AddComponent<af::BoxCollider>()->size = {400, 2, 400};
        af::Object* tank = engine.Instantiate(TankTemplates::TankTemplate("T-34"), {0, 1, 0});
        drive = tank->GetComponent<af::DriveController>();
        gun = tank->GetComponent<af::GunController>();
        gun->defaultReloadTime = 0.5f;
        gun->onShellFired = [this](af::Object&, const af::AmmoRow&) { ++shells; };
    }
    int shells = 0;
    int Frames(int n, const std::function<void()>& before = {}) {
        for (int i = 0; i < n; ++i) {
            if (before) before();
            engine.Frame(0.02);
        }
        return n;
    }
    Pose Now() const {
        const af::Object& t = drive->GetObject();
        return {t.Position(), t.Rotation(), gun->TurretYaw(), gun->Elevation(), gun->loadingTime, shells};
    }
};

TEST(CommandPaths, KeysABrainAndARecordedListLeaveTheTankInTheSamePose) {
    // The keyboard: events queued on the input system, read by the player's controls, handed to
    // the scene's on-screen controls, which drive the tank step by step. The commands it gets
    // are recorded.
    std::vector<af::TankCommand> recorded;
    Pose byKeys;
    {
        TankRun run;
        auto* controls = run.engine.CreateObject("Hud")->AddComponent<af::DrivingControls>();
        af::InputSystem& input = run.engine.AddService<af::InputSystem>();
        app::PlayerControls players(input);
        run.engine.AddSystem(&players);
        run.drive->Initialize();  // no driver of its own: the player's tank, handed to the controls
        ASSERT_EQ(run.drive->Driver(), controls);
        run.Frames(50);  // settle
        std::vector<Key> down;
        for (const KeyPhase& phase : Script) {
            for (Key k : down) input.Queue(af::InputEvent::KeyUp(k));
            for (Key k : phase.held) input.Queue(af::InputEvent::KeyDown(k));
            down = phase.held;
            for (int i = 0; i < phase.frames; ++i) {
                run.engine.Frame(0.02);
                recorded.push_back(run.drive->Command());
            }
        }
        byKeys = run.Now();
        run.engine.RemoveSystem(&players);
    }
    ASSERT_GT(byKeys.shells, 0) << "the script fires";
    ASSERT_GT(af::Distance(byKeys.position, {0, 1, 0}), 5) << "and drives";

    // A computer's brain that thinks nothing of its own: the commands are written into it
    // as its states would.
    Pose byBrain;
    {
        TankRun run;
        auto* brain = run.drive->GetObject().AddComponent<StatePatternEnemy>();
        brain->SetEnabled(false);  // no ticks: only the command below
        run.drive->Initialize();
        ASSERT_EQ(run.drive->Driver(), brain);
        run.Frames(50);
        size_t step = 0;
        run.Frames(static_cast<int>(recorded.size()), [&] { brain->command = recorded[step++]; });
        byBrain = run.Now();
    }

    // The recorded list, as a replay plays it.
    Pose byList;
    {
        TankRun run;
        af::CommandList list(recorded);
        run.drive->SetDriver(&list);
        run.drive->Initialize();
        run.drive->SetDriver(nullptr);
        run.Frames(50);
        run.drive->SetDriver(&list);
        run.Frames(static_cast<int>(recorded.size()));
        EXPECT_TRUE(list.Finished());
        byList = run.Now();
        run.drive->SetDriver(nullptr);
    }

    EXPECT_TRUE(byBrain == byKeys);
    EXPECT_TRUE(byList == byKeys);
}

} // namespace
