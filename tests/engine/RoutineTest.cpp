/*
 * Checks routines, the coroutines a component starts, by stepping frames by hand and reading what
 * the bodies wrote down. StartRoutine runs a body to its first wait; after that engine.Frame(0.02)
 * moves the clocks on and resumes what is due, so the tests count frames instead of sleeping.
 * Results come back through pointers to locals of the test, which must live as long as the routine
 * can still run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"

using namespace af;

namespace {
struct Host : Component {};

// The flag picks both the kind of wait and the clock that is stamped, so a stamp is in the same
// time its wait was measured in. The coroutine copies its arguments, but the vector and the engine
// are only pointed to.
Routine Ticker(std::vector<double>* stamps, const Engine* e, bool real, double every, int times) {
    for (int i = 0; i < times; ++i) {
        if (real)
            co_await WaitRealtime(every);
        else
            co_await Wait(every);
        stamps->push_back(real ? e->time.realtimeSinceStartup : e->time.time);
    }
}
} // namespace

TEST(Routines, GameTimeWaitsStopUnderTimeScaleZeroRealTimeWaitsGoOn) {
    Engine engine;
    auto* host = engine.CreateObject("host")->AddComponent<Host>();
    std::vector<double> game, real;
    host->StartRoutine(Ticker(&game, &engine, false, 0.1, 3));
    host->StartRoutine(Ticker(&real, &engine, true, 0.1, 3));
    engine.time.timeScale = 0;
    for (int i = 0; i < 20; ++i) engine.Frame(0.02);
    EXPECT_TRUE(game.empty()) << "a frozen game holds game-time waits";
    ASSERT_EQ(real.size(), 3u);
    EXPECT_NEAR(real[0], 0.1, 1e-9);
    EXPECT_NEAR(real[2], 0.3, 1e-9);

    engine.time.timeScale = 1;
    // Game time stood still through the frozen frames, so the first stamp is 0.1, not 0.5. Twenty
    // frames make 0.4 s, enough for waits ending at 0.1, 0.2 and 0.3.
    for (int i = 0; i < 20; ++i) engine.Frame(0.02);
    ASSERT_EQ(game.size(), 3u);
    EXPECT_NEAR(game[0], 0.1, 1e-9);
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST(Routines, RunToFirstWaitAtStartAndResumeAfterFrameCallbacks) {
    Engine engine;
    auto* host = engine.CreateObject("host")->AddComponent<Host>();
    std::vector<int> marks;
    auto r = [](std::vector<int>* m) -> Routine {
        m->push_back(1);
        co_await NextFrame();
        m->push_back(2);
        co_await NextFrame();
        m->push_back(3);
    };
    host->StartRoutine(r(&marks));
    EXPECT_EQ(marks, std::vector<int>{1});
    engine.Frame(0.02);
    EXPECT_EQ(marks, (std::vector<int>{1, 2}));
    engine.Frame(0.02);
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3}));
}

TEST(Routines, WaitUntilAndNestedRoutines) {
    Engine engine;
    auto* host = engine.CreateObject("host")->AddComponent<Host>();
    bool ready = false;
    std::vector<int> marks;
    auto inner = [](std::vector<int>* m) -> Routine {
        co_await Wait(0.05);
        m->push_back(10);
    };
    // Captures live in the lambda object, not in the coroutine, so outer must stay in scope until
    // the routine it made has ended.
    auto outer = [&](std::vector<int>* m) -> Routine {
        co_await WaitUntil([&] { return ready; });
        m->push_back(1);
        co_await inner(m);
        m->push_back(2);
    };
    host->StartRoutine(outer(&marks));
    for (int i = 0; i < 5; ++i) engine.Frame(0.02);
    EXPECT_TRUE(marks.empty());
    ready = true;
    engine.Frame(0.02);
    EXPECT_EQ(marks, std::vector<int>{1});
    // Three frames make 0.06 s, past the inner wait of 0.05. The outer body resumes in the frame
    // the inner one ends, so 10 and 2 arrive together.
    for (int i = 0; i < 3; ++i) engine.Frame(0.02);
    EXPECT_EQ(marks, (std::vector<int>{1, 10, 2}));
}

TEST(Routines, StopWhenObjectDeactivatedOrDestroyedOrAsked) {
    Engine engine;
    Object* a = engine.CreateObject("a");
    Object* b = engine.CreateObject("b");
    Object* c = engine.CreateObject("c");
    int ticks[3] = {0, 0, 0};
    auto forever = [](int* t) -> Routine {
        for (;;) {
            co_await NextFrame();
            ++*t;
        }
    };
    a->AddComponent<Host>()->StartRoutine(forever(&ticks[0]));
    b->AddComponent<Host>()->StartRoutine(forever(&ticks[1]));
    auto* hc = c->AddComponent<Host>();
    RoutineHandle id = hc->StartRoutine(forever(&ticks[2]));
    engine.Frame(0.02);
    a->SetActive(false);
    engine.Destroy(b);
    hc->StopRoutine(id);
    for (int i = 0; i < 3; ++i) engine.Frame(0.02);
    EXPECT_EQ(ticks[0], 1);
    EXPECT_EQ(ticks[1], 2) << "destroyed at the end of the frame in which it was asked";
    EXPECT_EQ(ticks[2], 1);
    a->SetActive(true);
    engine.Frame(0.02);
    EXPECT_EQ(ticks[0], 1) << "reactivating does not bring a stopped routine back";
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST(Routines, RoutineMayStopItselfAndCallAfterRuns) {
    Engine engine;
    auto* host = engine.CreateObject("host")->AddComponent<Host>();
    int calls = 0;
    host->CallAfter(0.1f, [&] { ++calls; });
    auto selfStop = [](Host* h, int* n) -> Routine {
        co_await NextFrame();
        ++*n;
        // The body still runs on to its next wait and is never resumed from there; otherwise 100
        // would be added. The ten frames last 0.2 s, so a delayed call left alive would have
        // raised the count to 2.
        h->StopAllRoutines();
        co_await NextFrame();
        *n += 100;
    };
    host->StartRoutine(selfStop(host, &calls));
    for (int i = 0; i < 10; ++i) engine.Frame(0.02);
    EXPECT_EQ(calls, 1) << "stopping all routines also cancelled the delayed call";

    host->CallAfter(0.1f, [&] { ++calls; });
    for (int i = 0; i < 4; ++i) engine.Frame(0.02);
    EXPECT_EQ(calls, 1);
    engine.Frame(0.02);
    EXPECT_EQ(calls, 2);
}
