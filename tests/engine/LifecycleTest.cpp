#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

using namespace af;

namespace {

// Records every hook it receives, in order, into a shared journal.
class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>* journal, std::string tag = "")
        : log(journal), name(std::move(tag)) {}
    int frames = 0;
    int steps = 0;

protected:
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { ++frames; Note("frame"); }
    void OnPhysicsStep() override { ++steps; Note("step"); }
    void OnAfterFrame() override { Note("after"); }
    void OnPause(bool p) override { Note(p ? "pause" : "resume"); }
    void OnQuit() override { Note("quit"); }
    void OnDestroyed() override { Note("destroy"); }

private:
    void Note(const char* what) { log->push_back(name.empty() ? what : name + ":" + what); }
    std::vector<std::string>* log;
    std::string name;
};

} // namespace

TEST(Lifecycle, OrderWithinFramesFromCreationToDestruction) {
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine({.fixedFrameTime = 0.02});
    Object* o = engine.CreateObject("tank");
    o->AddComponent<Recorder>(&j);
    EXPECT_EQ(j, (std::vector<std::string>{"create", "enable"}));

    j.clear();
    engine.Frame(0.02);  // exactly one physics step
    EXPECT_EQ(j, (std::vector<std::string>{"first", "step", "frame", "after"}));

    j.clear();
    engine.Frame(0.01);  // not enough scaled time owed for a step
    EXPECT_EQ(j, (std::vector<std::string>{"frame", "after"}));

    j.clear();
    engine.Destroy(o);
    EXPECT_TRUE(j.empty()) << "destruction is deferred to the end of the frame";
    Handle<Object> h(o);
    EXPECT_TRUE(h);
    engine.Frame(0.01);  // 0.02 owed now: one step runs before the frame callbacks
    EXPECT_EQ(j, (std::vector<std::string>{"step", "frame", "after", "disable", "destroy"}));
    EXPECT_FALSE(h) << "a handle turns empty once its object is gone";
}

TEST(Lifecycle, InactiveObjectsAndDisabledComponentsGetNoCallbacks) {
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine;
    Object* parent = engine.CreateObject("parent");
    Object* child = engine.CreateObject("child", parent);
    parent->SetActive(false);
    auto* r = child->AddComponent<Recorder>(&j);
    EXPECT_EQ(j, (std::vector<std::string>{"create"})) << "created, but not enabled while inactive";
    engine.Frame(0.02);
    EXPECT_EQ(r->frames, 0);

    parent->SetActive(true);
    EXPECT_EQ(j.back(), "enable");
    engine.Frame(0.02);
    EXPECT_EQ(r->frames, 1);

    r->SetEnabled(false);
    EXPECT_EQ(j.back(), "disable");
    engine.Frame(0.02);
    EXPECT_EQ(r->frames, 1);
    EXPECT_EQ(r->steps, 1);
}

TEST(Lifecycle, FixedStepsFollowScaledTimeWithACappedCatchUp) {
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine;
    auto* r = engine.CreateObject("o")->AddComponent<Recorder>(&j);
    engine.Frame(0.1);  // five steps owed
    EXPECT_EQ(r->steps, 5);
    engine.time.timeScale = 0;
    engine.Frame(0.1);
    EXPECT_EQ(r->steps, 5) << "a frozen game takes no physics steps";
    EXPECT_EQ(r->frames, 2) << "but frames still run";
    engine.time.timeScale = 1;
    engine.Frame(10.0);  // a stall: capped by maximumDeltaTime (0.25 s)
    EXPECT_EQ(r->steps, 5 + 12);
    EXPECT_NEAR(engine.time.realtimeSinceStartup, 10.2, 1e-9);
}

TEST(Lifecycle, ComponentCreatedDuringAFrameStartsOnTheNextOne) {
    struct Spawner : Component {
        std::vector<std::string>* j;
        explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
        bool done = false;
        void OnFrame() override {
            if (done) return;
            done = true;
            GetEngine().CreateObject("late")->AddComponent<Recorder>(j, "late");
        }
    };
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine;
    engine.CreateObject("s")->AddComponent<Spawner>(&j);
    engine.Frame(0.01);
    EXPECT_EQ(j, (std::vector<std::string>{"late:create", "late:enable"}));
    j.clear();
    engine.Frame(0.01);  // 0.02 owed: the late one starts before its first physics step
    EXPECT_EQ(j, (std::vector<std::string>{"late:first", "late:step", "late:frame", "late:after"}));
}

TEST(Lifecycle, ComponentsWithoutPerFrameHooksLeaveTheOthersInCreationOrder) {
    struct Quiet : Component {};
    struct FrameOnly : Component {
        std::vector<std::string>* j;
        explicit FrameOnly(std::vector<std::string>* jj) : j(jj) {}
        void OnFrame() override { j->push_back("f:frame"); }
    };
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine;
    engine.CreateObject("a")->AddComponent<Recorder>(&j, "a");
    auto* quiet = engine.CreateObject("quiet")->AddComponent<Quiet>();
    engine.CreateObject("f")->AddComponent<FrameOnly>(&j);
    engine.CreateObject("b")->AddComponent<Recorder>(&j, "b");
    engine.Frame(0.02);
    j.clear();
    // Once the engine knows which hooks are empty it calls the rest in the same order, frame
    // after frame, and a component made later still comes last.
    const std::vector<std::string> frame = {"a:step", "b:step", "a:frame", "f:frame", "b:frame", "a:after", "b:after"};
    for (int i = 0; i < 3; ++i) {
        engine.Frame(0.02);
        EXPECT_EQ(j, frame) << "frame " << i;
        j.clear();
    }
    engine.Destroy(quiet);
    engine.CreateObject("c")->AddComponent<Recorder>(&j, "c");
    engine.Frame(0.02);
    j.clear();
    engine.Frame(0.02);
    EXPECT_EQ(j, (std::vector<std::string>{"a:step", "b:step", "c:step", "a:frame", "f:frame", "b:frame", "c:frame",
                                           "a:after", "b:after", "c:after"}));
}

TEST(Lifecycle, AChildAskedToGoAfterItsParentIsDestroyedOnce) {
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine;
    Object* root = engine.CreateObject("root");
    Object* child = engine.CreateObject("child", root);
    child->AddComponent<Recorder>(&j, "c");
    engine.CreateObject("other")->AddComponent<Recorder>(&j, "o");
    engine.Frame(0.01);
    j.clear();
    engine.Destroy(root);
    engine.Destroy(child);
    engine.Frame(0.01);
    EXPECT_EQ(std::count(j.begin(), j.end(), "c:destroy"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "c:disable"), 1);
    EXPECT_EQ(engine.ObjectCount(), 1u) << "only the other object is left once the frame is over";
}

TEST(Lifecycle, DestroyingAParentTakesItsChildrenAndComponentDestroyIsDeferred) {
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine;
    Object* root = engine.CreateObject("root");
    Object* child = engine.CreateObject("child", root);
    child->AddComponent<Recorder>(&j, "c");
    auto* own = root->AddComponent<Recorder>(&j, "r");
    engine.Frame(0.01);
    j.clear();

    engine.Destroy(own);
    EXPECT_EQ(root->GetComponent<Recorder>(), nullptr) << "a component marked for destruction is not found";
    engine.Frame(0.01);
    EXPECT_EQ(j.back(), "r:destroy");

    Handle<Object> hc(child);
    engine.Destroy(root);
    engine.Frame(0.01);
    EXPECT_FALSE(hc);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST(Lifecycle, PauseAndQuitReachEveryComponent) {
    std::vector<std::string> j;  // outlives the engine, which writes to it on teardown
    Engine engine({.fixedFrameTime = 0.02});
    engine.CreateObject("o")->AddComponent<Recorder>(&j);
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    EXPECT_EQ(j[2], "pause");
    EXPECT_EQ(j[3], "resume");
    engine.Quit();
    EXPECT_EQ(engine.Run(100), 0u) << "a requested quit ends the loop before another frame";
    EXPECT_EQ(j.back(), "quit");
}

TEST(Lifecycle, DelayedDestroyWaitsGameTime) {
    Engine engine;
    Object* o = engine.CreateObject("shell");
    Handle<Object> h(o);
    engine.Destroy(o, 0.5f);
    for (int i = 0; i < 24; ++i) engine.Frame(0.02);
    EXPECT_TRUE(h);
    engine.Frame(0.02);
    EXPECT_FALSE(h);
}
