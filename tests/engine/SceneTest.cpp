/*
 * Checks scene loading and object templates through the public calls of Engine. LoadScene only
 * notes a registered name; the swap comes at the end of the next Frame, where the old scene's
 * objects go, except kept ones, and the new scene's builder runs. So the tests load, look, step
 * one frame and look again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace af;

namespace {
struct Marker : Component {
    // Borrowed: the counter must still exist when the component gets its last hook.
    int* destroyed;
    explicit Marker(int* d) : destroyed(d) {}
    void OnDestroyed() override { ++*destroyed; }
};
} // namespace

TEST(Scenes, LoadHappensAtFrameEndAndKeepsSurvivors) {
    Engine engine;
    int destroyed = 0;
    int builtB = 0;
    engine.RegisterScene("A", [&](Engine& e) {
        e.CreateObject("a-thing")->AddComponent<Marker>(&destroyed);
        Object* keeper = e.CreateObject("keeper");
        e.CreateObject("keeper-child", keeper);
        e.KeepAcrossLoads(keeper);
    });
    engine.RegisterScene("B", [&](Engine& e) {
        ++builtB;
        e.CreateObject("b-thing");
    });

    ASSERT_TRUE(engine.LoadScene("A"));
    EXPECT_EQ(engine.ObjectCount(), 0u) << "nothing happens before the frame ends";
    engine.Frame(0.02);
    EXPECT_EQ(engine.SceneName(), "A");
    EXPECT_NE(engine.Find("a-thing"), nullptr);

    engine.LoadScene("B");
    // The builder has not run yet: a load asked for between frames leaves the standing scene whole
    // until the frame ends.
    EXPECT_EQ(builtB, 0);
    engine.Frame(0.02);
    EXPECT_EQ(builtB, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine.Find("a-thing"), nullptr);
    ASSERT_NE(engine.Find("keeper"), nullptr);
    EXPECT_NE(engine.Find("keeper-child"), nullptr) << "a kept object keeps its children";
    EXPECT_NE(engine.Find("b-thing"), nullptr);
}

namespace {
// Notes what stands at each of a scene load's two moments; may take another system out.
struct SceneWatch : EngineSystem {
    std::vector<std::string> seen;
    EngineSystem* removeAtEnding = nullptr;
    // Gives the scene name followed by the objects found, in a fixed order. With no scene loaded
    // the name is empty, so the first note is just "ending " with its trailing space.
    static std::string Look(Engine& e) {
        return e.SceneName() + (e.Find("a-thing") ? " a" : "") + (e.Find("b-thing") ? " b" : "") +
               (e.Find("keeper") ? " keeper" : "");
    }
    void SceneEnding(Engine& e) override {
        seen.push_back("ending " + Look(e));
        if (removeAtEnding) e.RemoveSystem(removeAtEnding);
    }
    void SceneBuilding(Engine& e) override { seen.push_back("building " + Look(e)); }
};
} // namespace

// A scene's end is seen while it stands, its successor's build once it is gone and before the
// builder; a system taken out by another during the calls is not called any more.
TEST(Scenes, SystemsSeeTheSceneEndAndTheNextBuildBegin) {
    Engine engine;
    engine.RegisterScene("A", [](Engine& e) {
        e.CreateObject("a-thing");
        e.KeepAcrossLoads(e.CreateObject("keeper"));
    });
    engine.RegisterScene("B", [](Engine& e) { e.CreateObject("b-thing"); });
    SceneWatch first, second;
    engine.AddSystem(&first);
    engine.AddSystem(&second);
    engine.LoadScene("A");
    engine.Frame(0.02);
    engine.LoadScene("B");
    // Set only after A is up, so the removal falls in A's ending. There first is called before
    // second, which therefore misses both that ending and the build of B.
    first.removeAtEnding = &second;
    engine.Frame(0.02);
    // At "building B" the name is already the new one, a-thing is gone, b-thing is not made yet
    // and the keeper has come through.
    EXPECT_EQ(first.seen, (std::vector<std::string>{"ending ", "building A", "ending A a keeper", "building B keeper"}));
    EXPECT_EQ(second.seen, (std::vector<std::string>{"ending ", "building A"})) << "taken out before its turn";
    // The watches are declared after the engine and so are destroyed before it; first must be
    // taken out while it still exists. The other was removed during the load.
    engine.RemoveSystem(&first);
}

TEST(Scenes, UnknownSceneIsRefusedWithALoggedError) {
    Engine engine;
    LogCapture capture;
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
    EXPECT_TRUE(capture.Contains("Nowhere"));
    EXPECT_FALSE(engine.SceneLoadPending());
}

TEST(Scenes, TemplatesAreNamedClones) {
    Engine engine;
    engine.RegisterTemplate("Prefabs/Tanks/T-34", [](Engine& e) {
        Object* root = e.CreateObject("T-34");
        e.CreateObject("Turret", root);
        return root;
    });
    Object* copy = engine.Instantiate("Prefabs/Tanks/T-34", {1, 2, 3}, Quat::Euler(0, 90, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "T-34(Clone)");
    EXPECT_EQ(copy->Position(), (Vec3{1, 2, 3}));
    ASSERT_NE(copy->FindChild("Turret"), nullptr);
    // The turn was given to the root, yet it is read on the child: a quarter turn about y points
    // forward along +x, so the rotation carries down.
    EXPECT_NEAR(copy->FindChild("Turret")->Forward().x, 1.0f, 1e-5f);

    LogCapture capture;
    EXPECT_EQ(engine.Instantiate("Missing"), nullptr);
    EXPECT_TRUE(capture.Contains("Missing"));
}
