/*
 * Checks at which moments a RunOnState component calls its RunMethod, for each run type used here.
 * A small subclass stamps the engine time of each call, so the tests can judge both the number of
 * runs and the gaps between them. Each engine is local to its test or case and moves only by
 * explicit frames of 0.02 s.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/rewards/RunOnState.h"
#include "platform/engine/Engine.h"

using Vex::Utils::RunOnState;
using RunType = RunOnState::RunType;

namespace {
class Counter : public RunOnState {
public:
    // The type has to be set in the constructor: the creation and enable moments fall inside
    // AddComponent, before the caller gets the pointer back.
    explicit Counter(RunType type, float frequency = 1.0f) {
        Run = type;
        RunFrequency = frequency;
    }
    void RunMethod() override { stamps.push_back(GetEngine().time.time); }
    std::vector<double> stamps;
};
} // namespace

TEST(RunOnState, EachLifecycleMomentRunsOnlyItsOwnType) {
    struct Case { RunType type; int afterCreate; int afterThreeFrames; };
    // Three frames of 0.02 s: one physics step each.
    const Case cases[] = {
        {RunType::None, 0, 0},
        {RunType::AtCreation, 1, 1},
        {RunType::WhenEnabled, 1, 1},
        {RunType::BeforeFirstFrame, 0, 1},
        {RunType::EveryFrame, 0, 3},
        {RunType::EveryPhysicsStep, 0, 3},
    };
    for (const auto& c : cases) {
        af::Engine engine;
        auto* counter = engine.CreateObject("label")->AddComponent<Counter>(c.type);
        // Read before any frame has run, so only the creation and enable moments can have counted.
        // The later figure is a running total, not an addition.
        EXPECT_EQ(counter->stamps.size(), static_cast<size_t>(c.afterCreate)) << static_cast<int>(c.type);
        for (int i = 0; i < 3; ++i) engine.Frame(0.02);
        EXPECT_EQ(counter->stamps.size(), static_cast<size_t>(c.afterThreeFrames)) << static_cast<int>(c.type);
    }
}

TEST(RunOnState, WhenEnabledRunsOnEveryEnable) {
    af::Engine engine;
    af::Object* o = engine.CreateObject("label");
    auto* counter = o->AddComponent<Counter>(RunType::WhenEnabled);
    o->SetActive(false);
    o->SetActive(true);
    counter->SetEnabled(false);
    counter->SetEnabled(true);
    // One run from AddComponent, one from reactivating the object and one from re-enabling the
    // component; switching off adds none.
    EXPECT_EQ(counter->stamps.size(), 3u);
}

TEST(RunOnState, PeriodicRunsAtOnceThenEveryPeriodAndRereadsTheFrequency) {
    af::Engine engine;
    af::Object* o = engine.CreateObject("label");
    auto* counter = o->AddComponent<Counter>(RunType::Periodically, 1.0f);
    for (int i = 0; i < 50 * 3 + 1; ++i) engine.Frame(0.02);  // to 3.02 s
    ASSERT_EQ(counter->stamps.size(), 4u);  // at 0.02 (first frame), 1.02, 2.02, 3.02
    EXPECT_NEAR(counter->stamps[0], 0.02, 1e-9);
    EXPECT_NEAR(counter->stamps[1] - counter->stamps[0], 1.0, 1e-6);
    EXPECT_NEAR(counter->stamps[3] - counter->stamps[2], 1.0, 1e-6);

    counter->RunFrequency = 0.5f;  // the wait already running keeps its second
    for (int i = 0; i < 50 * 2; ++i) engine.Frame(0.02);
    // The 100 frames lead from 3.02 s to 5.02 s and add runs at 4.02, 4.52 and 5.02.
    ASSERT_EQ(counter->stamps.size(), 7u);
    EXPECT_NEAR(counter->stamps[4] - counter->stamps[3], 1.0, 1e-6);
    EXPECT_NEAR(counter->stamps[5] - counter->stamps[4], 0.5, 1e-6);

    o->SetActive(false);  // stops with its object
    // Two seconds would have room for four more runs at the 0.5 s period.
    for (int i = 0; i < 100; ++i) engine.Frame(0.02);
    EXPECT_EQ(counter->stamps.size(), 7u);
}
