/*
 * Checks the engine's basic parts separately: transforms, rotation math, random numbers, the
 * application facade and the work queue. The tests that need an engine build a fresh one, so no
 * objects carry over between them. What they do share is the process environment, which the data
 * folder test changes and then puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/engine/Engine.h"

using namespace af;

namespace {
// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(Transforms, LocalAndWorldAgreeThroughAParentChain) {
    Engine engine;
    Object* hull = engine.CreateObject("hull");
    Object* turret = engine.CreateObject("turret", hull);
    Object* gun = engine.CreateObject("gun", turret);
    hull->localPosition = {10, 0, 5};
    hull->localRotation = Quat::Euler(0, 90, 0);  // facing +X
    turret->localPosition = {0, 2, 0};
    gun->localPosition = {0, 0, 3};

    // The hull's yaw turns the gun's local +Z offset of 3 into +X: 10 + 3 = 13, while the turret
    // adds the height of 2. Going back through the hull gives the unrotated sum of both offsets.
    ExpectNear(gun->Position(), {13, 2, 5});
    ExpectNear(gun->Forward(), {1, 0, 0});
    ExpectNear(hull->InverseTransformPoint(gun->Position()), {0, 2, 3});

    // This is the turret's own world position, so the gun's local offset must become zero.
    gun->SetPosition({10, 2, 5});
    ExpectNear(gun->localPosition, {0, 0, 0});

    Vec3 before = gun->Position();
    gun->SetParent(nullptr);  // keeps its world pose
    ExpectNear(gun->Position(), before);
    ExpectNear(gun->Forward(), {1, 0, 0});

    Object* probe = engine.CreateObject("probe");
    probe->LookAt({0, 0, -10});
    ExpectNear(probe->Forward(), {0, 0, -1});
    probe->LookAt({5, 0, 0});
    ExpectNear(probe->Forward(), {1, 0, 0});
}

TEST(Transforms, SiblingOrderAndCycleRefusal) {
    Engine engine;
    Object* p = engine.CreateObject("p");
    Object* a = engine.CreateObject("a", p);
    Object* b = engine.CreateObject("b", p);
    Object* c = engine.CreateObject("c", p);
    c->SetAsFirstSibling();
    EXPECT_EQ(p->Children(), (std::vector<Object*>{c, a, b}));
    c->SetAsLastSibling();
    EXPECT_EQ(c->SiblingIndex(), 2);
    // `a` is already a child of `p`, so accepting this would close a loop. The call is refused and
    // `p` stays a root.
    p->SetParent(a);
    EXPECT_EQ(p->Parent(), nullptr) << "an object cannot become its own descendant's child";
}

TEST(Math, EulerYawTurnsRightAndRoundTrips) {
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});
    // Negative pitch raises the view: sin 30° = 0.5 goes up and cos 30° ≈ 0.866 stays forward.
    ExpectNear(Quat::Euler(-30, 0, 0) * Vec3::Forward(), {0, 0.5f, 0.8660254f});
    Vec3 e = Quat::Euler(10, 200, 5).EulerAngles();
    // A yaw of 200 must come back as 200, not as the equivalent -160. The tolerance is wider
    // because the angles pass through a quaternion.
    ExpectNear(e, {10, 200, 5}, 1e-2f);
    EXPECT_NEAR(SignedAngle(Vec3::Forward(), Vec3::Right(), Vec3::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(WrapAngle(270), -90, 1e-4f);
}

TEST(RandomGen, SeededAndUpperBoundExcluded) {
    // Equal seeds must stay in step draw by draw, so both generators are advanced together.
    Random a(42), b(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = a.Range(0, 4);
        EXPECT_EQ(v, b.Range(0, 4));
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range yields its lower bound";
    for (int i = 0; i < 1000; ++i) {
        float f = a.Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    Random c(43);
    // Uses a fresh generator for seed 42, because `a` has already moved on and would differ
    // anyway.
    EXPECT_NE(Random(42).NextU32(), c.NextU32());
}

TEST(AppFacade, OnlyWebAndStoreAddressesAreOpened) {
    struct Case { const char* url; bool ok; };
    // Covers a scheme in capitals, other schemes, an allowed scheme followed by a space or line
    // break, and empty text.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"market://details?id=com.armorfall.game", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-n https://x", false},
        {"https://a b", false},
        {"https://x\n--help", false},
        {"", false},
    };
    Engine engine;
    std::string opened;
    // Stands in for the real opener and always succeeds, so a false result means the address was
    // refused before reaching it.
    engine.app.urlOpener = [&](const std::string& u) { opened = u; return true; };
    for (const auto& c : cases) {
        opened.clear();
        EXPECT_EQ(engine.app.OpenURL(c.url), c.ok) << c.url;
        EXPECT_EQ(!opened.empty(), c.ok) << c.url;
    }
}

TEST(AppFacade, DataFolderFollowsXdgAndSettings) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text getenv returned. Later `old` is only tested
    // for null, to tell an unset variable from an empty one.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/af-xdg", 1);
    EXPECT_EQ(App::DefaultDataFolder(), std::filesystem::path("/tmp/af-xdg/armorfall"));
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");

    // The process id keeps parallel runs apart, and clearing leftovers first means
    // EnsureDataFolder has to create the folder itself.
    auto dir = std::filesystem::temp_directory_path() / ("af-engine-data-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Engine engine({.dataFolder = dir});
    EXPECT_EQ(engine.app.persistentDataPath, dir);
    EXPECT_TRUE(engine.app.EnsureDataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(dir);
}

TEST(MainQueueTest, WorkPostedFromOtherThreadsRunsOnTheNextFrameInOrder) {
    Engine engine;
    std::vector<int> order;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i) engine.queue.Post([&order, i] { order.push_back(i); });
    });
    t.join();
    // After the join all 100 items are posted, so an empty list shows that posting runs nothing.
    // The list needs no lock, since the items run inside Frame on this thread.
    EXPECT_TRUE(order.empty());
    engine.Frame(0.02);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}
