#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace af;

namespace {
struct Marker : Component {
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
    EXPECT_EQ(builtB, 0);
    engine.Frame(0.02);
    EXPECT_EQ(builtB, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine.Find("a-thing"), nullptr);
    ASSERT_NE(engine.Find("keeper"), nullptr);
    EXPECT_NE(engine.Find("keeper-child"), nullptr) << "a kept object keeps its children";
    EXPECT_NE(engine.Find("b-thing"), nullptr);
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
    EXPECT_NEAR(copy->FindChild("Turret")->Forward().x, 1.0f, 1e-5f);

    LogCapture capture;
    EXPECT_EQ(engine.Instantiate("Missing"), nullptr);
    EXPECT_TRUE(capture.Contains("Missing"));
}
