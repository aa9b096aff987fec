#pragma once
// The real "tutor" scene in a game run of its own, stepped at the headless 0.02 s frame, for the
// tutorial's rule tests. A test may change the scene between its build and the tutorial's start
// (Built), drive time on (Seconds, Until) and read the script's markers with their times.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/GameRuntime.h"
#include "game/combat/TankController.h"
#include "game/tutorial/TrainingGround.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "tests/support/ScratchFolder.h"

namespace tutorialtest {

inline constexpr double Frame = 0.02;

class Rig {
public:
    explicit Rig(Tank::AllyType side = Tank::AllyType::AntiNazy) {
        af::Log::SetMinimumLevel(af::LogLevel::Error);
        runtime = std::make_unique<app::GameRuntime>(app::RuntimeOptions{
            .dataFolder = folder.Path(), .assetFolder = ARMORFALL_TEST_ASSETS, .seed = 5, .fixedFrameTime = Frame});
        app::BattleChoice choice;
        choice.mode = GameMode::Tutorial;
        choice.side = side;
        EXPECT_EQ(runtime->StartBattle(choice), "tutor");
        engine().Frame(Frame);  // the scene is built at the end of this frame
        tutorial = TutorialManager::instance(engine());
    }
    ~Rig() { af::Log::SetMinimumLevel(af::LogLevel::Info); }

    af::Engine& engine() { return runtime->Engine(); }

    // Starts the tutorial (its manager's first frame): one frame.
    void Start() { engine().Frame(Frame); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine().Frame(Frame);
    }
    // Frames for `seconds` of the clock the frames advance (real time; game time too unless frozen).
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / Frame + 0.5)); }
    // Frames until `done` holds; false when it did not within `limit` seconds.
    bool Until(const std::function<bool()>& done, double limit = 60) {
        for (int i = 0; i < static_cast<int>(limit / Frame); ++i) {
            if (done()) return true;
            engine().Frame(Frame);
        }
        return done();
    }
    bool UntilMarker(const std::string& text, double limit = 60) {
        return Until([&] { return Has(text); }, limit);
    }

    bool Has(const std::string& text) const {
        const auto& m = tutorial->Markers();
        return std::any_of(m.begin(), m.end(), [&](const TutorialManager::Marker& x) { return x.text == text; });
    }
    // Seconds since the start at which the marker was written; -1 when it was not.
    double At(const std::string& text) const {
        for (const TutorialManager::Marker& m : tutorial->Markers())
            if (m.text == text) return m.seconds;
        return -1;
    }
    std::vector<std::string> MarkerTexts() const {
        std::vector<std::string> out;
        for (const TutorialManager::Marker& m : tutorial->Markers()) out.push_back(m.text);
        return out;
    }
    // Seconds of game time since the tutorial started.
    double Now() { return engine().time.time - tutorial->StartedAt(); }

    // Before Start: the player's tank starts inside the destination.
    void StartInTheDestination() {
        const af::Vec3 d = TrainingGround::Destination;
        tutorial->playerSpawn->localPosition = {d.x, tutorial->playerSpawn->localPosition.y, d.z};
    }

    af::test::ScratchFolder folder;
    std::unique_ptr<app::GameRuntime> runtime;
    TutorialManager* tutorial = nullptr;
};

} // namespace tutorialtest
