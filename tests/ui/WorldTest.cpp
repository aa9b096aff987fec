/*
 * Checks the step from world positions to the screen, first for single points and then for a whole
 * canvas placed in the world. ProjectToScreen divides by the w that the camera function returns
 * and maps the result to pixels with y growing downwards. The WorldCanvas fixture builds a small
 * bar ten units ahead of the camera and looks at its corners, its draw list and its refusal of
 * touches.
 */
#include <gtest/gtest.h>

#include "UiTestTree.h"

using namespace af;
using namespace uitest;

namespace {

// A camera at the origin looking down +Z with a 90-degree field of view both ways.
ClipPoint Pinhole(const Vec3& p) { return {p.x, p.y, p.z, p.z}; }

// After the division by w, -1..1 spans the screen and y is flipped. For {1, 1, 2} both shares are
// 0.5, so x = (1 + 0.5) / 2 * 1280 = 960 and y = (1 - 0.5) / 2 * 720 = 180.
TEST(WorldProjection, ProjectsToTopLeftPixels) {
    struct Case {
        Vec3 world;
        float x, y, depth;
        bool inFront;
    };
    const Case cases[] = {
        {{0, 0, 5}, 640, 360, 5, true},
        {{1, 1, 2}, 960, 180, 2, true},
        {{-2, 0, 2}, 0, 360, 2, true},
        {{0, -3, 3}, 640, 720, 3, true},
        {{1, 0, -2}, 320, 360, -2, false},  // behind: mirrored and flagged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world.x);
        ScreenPoint p = ProjectToScreen(c.world, Pinhole, 1280, 720);
        EXPECT_NEAR(p.x, c.x, 1e-3f);
        EXPECT_NEAR(p.y, c.y, 1e-3f);
        EXPECT_NEAR(p.depth, c.depth, 1e-5f);
        EXPECT_EQ(p.inFront, c.inFront);
    }
    // The same point measured from the bottom edge: 720 - 180 = 540.
    EXPECT_NEAR(ProjectToScreen({1, 1, 2}, Pinhole, 1280, 720).YFromBottom(720), 540, 1e-3f);
}

// A zero w, no camera function, a screen without width and a NaN from the camera must all end with
// inFront false, so a caller that tests this flag does not place anything at a meaningless
// position.
TEST(WorldProjection, DegenerateInputsAreNotInFront) {
    EXPECT_FALSE(ProjectToScreen({0, 0, 0}, Pinhole, 1280, 720).inFront);  // w = 0
    EXPECT_FALSE(ProjectToScreen({0, 0, 5}, nullptr, 1280, 720).inFront);
    EXPECT_FALSE(ProjectToScreen({0, 0, 5}, Pinhole, 0, 720).inFront);
    auto broken = [](const Vec3&) { return ClipPoint{NAN, 0, 0, 1}; };
    EXPECT_FALSE(ProjectToScreen({0, 0, 5}, broken, 1280, 720).inFront);
}

TEST(WorldProjection, AScreenMarkerSitsOverItsTargetOnAPhone) {
    // The target marker: project the tank, convert to canvas units, place the marker there.
    Engine engine;
    UiRoot* root = MakeRoot(engine, 0);
    root->SetScreenSize(800, 360);
    Object* marker = engine.CreateObject("marker", &root->GetObject());
    marker->AddComponent<ImageView>();
    // The pivot is the centre of the marker, so setting its position later centres it on the
    // target.
    marker->GetComponent<WidgetRect>()->SetFixed({0, 0}, {0.5f, 0.5f}, {0, 0}, {64, 64});

    // The shares are 0.25 and -0.125, so x = 1.25 / 2 * 800 = 500 and y = 1.125 / 2 * 360 = 202.5.
    ScreenPoint p = ProjectToScreen({1, -0.5f, 4}, Pinhole, 800, 360);
    ASSERT_TRUE(p.inFront);
    UiVec2 at = root->ScreenToCanvas(p.x, p.y);
    marker->GetComponent<WidgetRect>()->position = at;
    // The draw list is in screen pixels again, so the centre must return to the projected point,
    // and the 64-unit marker is 64 * 0.625 = 40 pixels wide.
    auto list = root->BuildDrawList(800, 360);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].rect.x + list[0].rect.w / 2, 500, 1e-3f);
    EXPECT_NEAR(list[0].rect.y + list[0].rect.h / 2, 202.5f, 1e-3f);
    EXPECT_NEAR(list[0].rect.w, 40, 1e-3f);
}

struct WorldCanvas : ::testing::Test {
    Engine engine;
    Object* bar = engine.CreateObject("armour bar");
    UiRoot* root = bar->AddComponent<UiRoot>();
    Label* label = nullptr;

    void SetUp() override {
        root->worldSpace = true;
        root->worldSize = {2, 0.5f};
        ASSERT_TRUE(root->SetReferenceResolution(200, 50));
        bar->localPosition = {0, 0, 10};
        Object* fill = engine.CreateObject("fill", bar);
        fill->AddComponent<ImageView>();
        fill->GetComponent<WidgetRect>()->SetStretch({});
        Object* text = engine.CreateObject("text", bar);
        label = text->AddComponent<Label>("57");
        label->SetFontSize(20);
        text->GetComponent<WidgetRect>()->SetStretch({});
    }
};

// Canvas y grows downwards and world y upwards, so the canvas origin is the upper left corner, at
// y +0.25.
TEST_F(WorldCanvas, CanvasPointsMapOntoItsWorldRectangle) {
    auto near = [](Vec3 a, Vec3 b) { return Distance(a, b) < 1e-4f; };
    EXPECT_TRUE(near(root->CanvasToWorld({0, 0}), {-1, 0.25f, 10}));
    EXPECT_TRUE(near(root->CanvasToWorld({200, 50}), {1, -0.25f, 10}));
    EXPECT_TRUE(near(root->CanvasToWorld({100, 25}), {0, 0, 10}));
    bar->localRotation = Quat::Euler(0, 90, 0);  // yawed right: facing +X, its right is -Z
    // The point is one unit to the right of the centre. After the turn that unit runs along -Z,
    // which takes z from 10 to 9.
    EXPECT_TRUE(near(root->CanvasToWorld({200, 25}), {0, 0, 9}));
}

TEST_F(WorldCanvas, DrawsProjectedOntoTheScreen) {
    // 2 m x 0.5 m at 10 m: 0.1 x 0.025 of the half-screen, so 128 x 18 pixels around the centre.
    auto list = root->BuildDrawList(1280, 720, Pinhole);
    ASSERT_EQ(list.size(), 2u);
    ExpectBox(list[0].rect, {576, 351, 128, 18});
    ExpectBox(list[1].rect, {576, 351, 128, 18});
    // Text shrinks with the canvas: 50 units of height become 18 pixels, so size 20 becomes 7.2.
    EXPECT_NEAR(list[1].fontPixels, 20 * 18 / 50.0f, 1e-3f);

    // Without a camera the list stays in canvas units for a renderer that draws the quad itself.
    auto local = root->BuildDrawList(1280, 720);
    ASSERT_EQ(local.size(), 2u);
    ExpectBox(local[0].rect, {0, 0, 200, 50});
    EXPECT_FLOAT_EQ(local[1].fontPixels, 20);

    // Behind the camera the points would come out mirrored, so the canvas must give no entries at
    // all.
    bar->localPosition = {0, 0, -10};
    EXPECT_TRUE(root->BuildDrawList(1280, 720, Pinhole).empty());
}

TEST_F(WorldCanvas, IsNotTouchable) {
    Object* b = engine.CreateObject("button", bar);
    b->AddComponent<ButtonWidget>();
    // The button fills the canvas, so the point at 10, 10 would hit it if a world canvas accepted
    // pointers.
    b->GetComponent<WidgetRect>()->SetStretch({});
    EXPECT_FALSE(root->PointerDown(10, 10, 0));
    EXPECT_EQ(root->ObjectAt(10, 10), nullptr);
}

} // namespace
