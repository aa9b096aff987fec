// The engine's services, its per-run instance fields and its error reports.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace af;

namespace {

// Null except while the teardown test runs, so the destructors and hooks below check it first.
// Whoever points it at a local vector must set it back to null before that vector goes, because
// later tests destroy Named objects too.
std::vector<std::string>* journal = nullptr;

// A service that writes down when it goes and what it could still reach then.
class Named {
public:
    explicit Named(std::string name) : name(std::move(name)) {}
    virtual ~Named() { if (journal) journal->push_back("~" + name); }
    std::string name;
};
class First : public Named {
public:
    First() : Named("first") {}
};
class Second : public Named {
public:
    explicit Second(Engine& engine) : Named("second"), engine(engine) {}
    ~Second() override {
        // A derived destructor's body runs before its base's, so this entry is written ahead of
        // "~second".
        if (journal) journal->push_back(std::string("second sees first: ") + (engine.Service<First>() ? "yes" : "no"));
    }
    Engine& engine;
};

// A component whose last hook still uses a service.
class User : public Component {
protected:
    void OnDestroyed() override {
        if (journal) journal->push_back(std::string("object sees second: ") + (GetEngine().Service<Second>() ? "yes" : "no"));
    }
};

class Ticker : public EngineSystem {
public:
    int frames = 0;
    void FrameStart(Engine&) override { ++frames; }
};

TEST(Services, AreFoundByTypeAndGoInReverseOrderAfterTheObjects) {
    std::vector<std::string> log;
    journal = &log;
    {
        // The inner block ends the engine's life while the journal is still on; the entries
        // compared below are all written at its closing brace.
        Engine engine;
        First& first = engine.AddService<First>();
        Second& second = engine.AddService<Second>();  // constructed with the engine
        EXPECT_EQ(engine.Service<First>(), &first);
        EXPECT_EQ(&second.engine, &engine);
        EXPECT_EQ(engine.Service<Ticker>(), nullptr);
        EXPECT_THROW(engine.RequireService<Ticker>(), std::logic_error);
        // The journal is already on, so a First built and thrown away by the refused call would
        // leave an extra "~first" at the head of the log, and the comparison at the end would
        // fail.
        EXPECT_THROW(engine.AddService<First>(), std::logic_error) << "one per type";
        engine.CreateObject("user")->AddComponent<User>();
    }
    journal = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"object sees second: yes", "second sees first: yes", "~second", "~first"}));
}

TEST(Services, ASystemServiceTakesPartInTheFrameUntilRemoved) {
    Engine engine;
    Ticker& ticker = engine.AddService<Ticker>();
    engine.Frame(0.02);
    engine.Frame(0.02);
    EXPECT_EQ(ticker.frames, 2);
    EXPECT_TRUE(engine.RemoveService<Ticker>());
    // The second removal finds nothing and answers false instead of throwing.
    EXPECT_FALSE(engine.RemoveService<Ticker>());
    engine.Frame(0.02);  // no call into a destroyed system
    EXPECT_EQ(engine.Service<Ticker>(), nullptr);
}

TEST(Services, AreFoundByTheInterfaceTheyWereAddedAs) {
    Engine engine;
    First& made = engine.AddService<Named, First>();
    EXPECT_EQ(engine.Service<Named>(), &made);
    EXPECT_EQ(engine.Service<First>(), nullptr) << "found by its key only";
}

class Hub : public Component {
public:
    // One static object serves the whole process, but its value is looked up by engine, so each
    // run reads only what its own hub has set.
    static inline const PerRun<Hub> instance{};

protected:
    void OnCreate() override { instance.Set(GetEngine(), this); }
    // Passing this matters: the field is emptied only if it still holds this hub. Without that, an
    // old hub destroyed late would wipe out the newer one that took its place.
    void OnDestroyed() override { instance.Clear(GetEngine(), this); }
};

TEST(PerRunInstances, TwoEnginesInOneProcessShareNothing) {
    Engine a, b;
    Hub* first = a.CreateObject("hub")->AddComponent<Hub>();
    EXPECT_EQ(Hub::instance(a), first);
    EXPECT_EQ(Hub::instance(b), nullptr);
    Hub* second = b.CreateObject("hub")->AddComponent<Hub>();
    EXPECT_EQ(Hub::instance(a), first) << "the other run's hub does not replace this one's";
    EXPECT_EQ(Hub::instance(b), second);

    // The newest of one run replaces the last; a destroyed one leaves the field empty.
    Hub* newer = a.CreateObject("hub 2")->AddComponent<Hub>();
    EXPECT_EQ(Hub::instance(a), newer);
    // Destroy takes effect at the end of a frame, so the field is read only after the Frame call
    // that follows.
    a.Destroy(&first->GetObject());
    a.Frame(0.02);
    EXPECT_EQ(Hub::instance(a), newer) << "an older one going does not empty the field";
    a.Destroy(&newer->GetObject());
    a.Frame(0.02);
    EXPECT_EQ(Hub::instance(a), nullptr);
}

class Thrower : public Component {
public:
    int frames = 0;

protected:
    void OnFrame() override {
        // The count goes up before the throw, so the failing call is counted and the third call
        // passes. That gives 3 frames but a single report.
        if (++frames == 2) throw std::runtime_error("the store is locked");
    }
};

class Counter : public Component {
public:
    int frames = 0;

protected:
    void OnFrame() override { ++frames; }
};

Routine FailLater() {
    co_await Wait(0.05);
    throw std::runtime_error("no such row");
}

TEST(ErrorReports, AThrowingHookIsReportedAndTheFrameGoesOn) {
    Engine engine;
    std::vector<std::string> reports;
    engine.AddErrorListener([&](const std::string& m) { reports.push_back(m); });
    auto* thrower = engine.CreateObject("saver")->AddComponent<Thrower>();
    // Created after the thrower so that it comes later in the frame: were the exception to end the
    // pass over the components, this count would fall behind.
    auto* after = engine.CreateObject("after")->AddComponent<Counter>();
    LogCapture log;
    for (int i = 0; i < 3; ++i) engine.Frame(0.02);
    EXPECT_EQ(thrower->frames, 3) << "it is called again next frame";
    EXPECT_EQ(after->frames, 3) << "the components after it still ran";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "frame of a component on 'saver': the store is locked");
    EXPECT_TRUE(log.Contains("the store is locked"));
}

TEST(ErrorReports, ARoutineThatThrowsStopsAndIsReportedWithItsOwner) {
    Engine engine;
    std::vector<std::string> reports;
    engine.AddErrorListener([&](const std::string& m) { reports.push_back(m); });
    auto* owner = engine.CreateObject("daily reward")->AddComponent<Counter>();
    // The lambda is called on the spot and its object is gone after this statement, which is fine
    // only because it captures nothing. The exception rises from FailLater through the co_await
    // into this outer routine, and is reported once, under the component that started it.
    owner->StartRoutine([]() -> Routine { co_await FailLater(); }());
    for (int i = 0; i < 10; ++i) engine.Frame(0.02);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "a routine of a component on 'daily reward': no such row");
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

} // namespace
