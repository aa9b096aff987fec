/*
 * Checks how the canvas scale follows from the screen size, how anchors, pivot, offset and size
 * become boxes, and how the vertical, horizontal and grid containers place their children. Boxes
 * are read from WidgetRect after a layout pass, which either UpdateLayout or BuildDrawList runs,
 * so a test changes fields, runs a pass and then reads. Y grows downwards. The expected boxes are
 * in screen pixels, which equal canvas units at the 1280x720 reference. The container tests share
 * a fixture whose Rect helper runs the pass itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestTree.h"

using namespace af;
using namespace uitest;

namespace {

// The expected value is pixels per canvas unit. A match of 0 follows the width, 1 follows the
// height, and values between blend the two.
struct ScaleCase {
    const char* name;
    CanvasScaleMode mode;
    float match;
    float w, h;
    float expected;
};

TEST(CanvasScale, ModesAtPhoneAndWideScreens) {
    // Against the 1280x720 reference, an 800x360 screen has ratios 800 / 1280 = 0.625 and 360 /
    // 720 = 0.5. Expand takes the smaller, so the whole reference area fits; Shrink takes the
    // larger.
    const ScaleCase cases[] = {
        {"reference", CanvasScaleMode::MatchWidthOrHeight, 0.5f, 1280, 720, 1.0f},
        {"phone by width", CanvasScaleMode::MatchWidthOrHeight, 0, 800, 360, 0.625f},
        {"phone by height", CanvasScaleMode::MatchWidthOrHeight, 1, 800, 360, 0.5f},
        // Half way between width and height ratios is their geometric mean.
        {"phone blended", CanvasScaleMode::MatchWidthOrHeight, 0.5f, 800, 360, std::sqrt(0.625f * 0.5f)},
        {"wide blended", CanvasScaleMode::MatchWidthOrHeight, 0.5f, 2400, 1080, std::sqrt(1.875f * 1.5f)},
        {"expand", CanvasScaleMode::Expand, 0, 800, 360, 0.5f},
        {"shrink", CanvasScaleMode::Shrink, 0, 800, 360, 0.625f},
        {"constant", CanvasScaleMode::ConstantPixels, 0, 800, 360, 1.0f},
    };
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is shared by all rows, so mode and match are both set each time to keep a row
        // from inheriting the one before.
        root->scaleMode = c.mode;
        root->SetMatch(c.match);
        EXPECT_NEAR(root->ScaleFor(c.w, c.h), c.expected, 1e-5f);
        // Canvas size times scale must give the screen back. By height, 800x360 at 0.5 is a canvas
        // of 1600x720.
        UiVec2 size = root->CanvasSizeFor(c.w, c.h);
        EXPECT_NEAR(size.x * c.expected, c.w, 1e-2f);
        EXPECT_NEAR(size.y * c.expected, c.h, 1e-2f);
    }
}

// A floor on the scale: a screen so small that the reference would shrink a unit below it gets
// a smaller canvas instead; bigger screens scale as before; a constant scale ignores it.
TEST(CanvasScale, ALeastScaleGivesASmallScreenASmallerCanvas) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    root->SetMatch(1);
    ASSERT_TRUE(root->SetMinScale(0.75f));
    // Matching height gives 360 / 720 = 0.5, which is raised to 0.75. The canvas is then 360 /
    // 0.75 = 480 units high instead of 720.
    EXPECT_FLOAT_EQ(root->ScaleFor(800, 360), 0.75f);
    EXPECT_NEAR(root->CanvasSizeFor(800, 360).y, 480, 1e-3f);
    EXPECT_FLOAT_EQ(root->ScaleFor(1280, 720), 1);
    EXPECT_FLOAT_EQ(root->ScaleFor(1920, 1080), 1.5f);
    root->scaleMode = CanvasScaleMode::Expand;
    EXPECT_FLOAT_EQ(root->ScaleFor(800, 360), 0.75f);
    root->scaleMode = CanvasScaleMode::ConstantPixels;
    EXPECT_FLOAT_EQ(root->ScaleFor(800, 360), 1);
    LogCapture log;
    // Negative and NaN floors are refused with false and a log line, and the 0.75 set earlier
    // stays in force.
    EXPECT_FALSE(root->SetMinScale(-1));
    EXPECT_FALSE(root->SetMinScale(NAN));
    EXPECT_TRUE(log.Contains("least scale"));
    EXPECT_FLOAT_EQ(root->MinScale(), 0.75f);
}

TEST(CanvasScale, RefusesBadSettings) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    LogCapture log;
    // One bad dimension is enough to refuse the pair, and the old resolution is kept whole rather
    // than half replaced.
    EXPECT_FALSE(root->SetReferenceResolution(0, 720));
    EXPECT_FALSE(root->SetReferenceResolution(1280, NAN));
    EXPECT_FALSE(root->SetConstantScale(-2));
    EXPECT_TRUE(log.Contains("reference resolution"));
    EXPECT_EQ(root->ReferenceResolution(), (UiVec2{1280, 720}));
    // Unlike the settings above, an out-of-range match is clamped instead of refused, so 7 becomes
    // 1.
    root->SetMatch(7);
    EXPECT_EQ(root->Match(), 1.0f);
}

// One widget placed by anchors, pivot and offset, checked at three screen sizes.
struct AnchorCase {
    const char* name;
    // Anchors and pivot are fractions; position and sizeDelta are canvas units. Size is the anchor
    // span plus sizeDelta, and the pivot decides which point of the box the position moves. The
    // corner button at 1280x720 has its left edge at 1280 - 20 - 200 = 1060; on the 1280x576
    // canvas its top is (576 - 20 - 80) x 0.625 = 297.5.
    UiVec2 anchorMin, anchorMax, pivot, position, sizeDelta;
    UiBox at1280x720;  // scale 1
    UiBox at800x360;   // matching width: scale 0.625, canvas 1280x576
    UiBox at2400x1080; // matching height: scale 1.5, canvas 1600x720
};

TEST(WidgetLayout, AnchorsAndPivotAtSeveralResolutions) {
    const AnchorCase cases[] = {
        {"bottom-right corner button", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 80},
         {1060, 620, 200, 80}, {662.5f, 297.5f, 125, 50}, {2070, 930, 300, 120}},
        {"full screen inset by 20", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40},
         {20, 20, 1240, 680}, {12.5f, 12.5f, 775, 335}, {30, 30, 2340, 1020}},
        {"centred, raised by 50", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -50}, {300, 100},
         {490, 260, 300, 100}, {306.25f, 117.5f, 187.5f, 62.5f}, {975, 390, 450, 150}},
        {"top strip, 60 high", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60},
         {0, 0, 1280, 60}, {0, 0, 800, 37.5f}, {0, 0, 2400, 90}},
        {"left column from the middle down", {0, 0.5f}, {0, 1}, {0, 0}, {10, 0}, {100, 0},
         {10, 360, 100, 360}, {6.25f, 180, 62.5f, 180}, {15, 540, 150, 540}},
    };
    struct Screen {
        float w, h, match;
        // A pointer to member names the AnchorCase field holding the box for this screen, so a
        // single loop can test every widget on every screen.
        UiBox AnchorCase::*expected;
    };
    // The first screen is the reference itself, where both ratios are 1, so its match of 0.5 has
    // no influence on the scale.
    const Screen screens[] = {{1280, 720, 0.5f, &AnchorCase::at1280x720},
                              {800, 360, 0, &AnchorCase::at800x360},
                              {2400, 1080, 1, &AnchorCase::at2400x1080}};
    for (const auto& c : cases)
        for (const auto& s : screens) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(s.w)));
            Engine engine;
            UiRoot* root = MakeRoot(engine, s.match);
            Object* o = engine.CreateObject("widget", &root->GetObject());
            auto* r = o->AddComponent<WidgetRect>();
            r->anchorMin = c.anchorMin;
            r->anchorMax = c.anchorMax;
            r->pivot = c.pivot;
            r->position = c.position;
            r->sizeDelta = c.sizeDelta;
            // Called for its layout pass at this screen size; the list itself is not needed.
            root->BuildDrawList(s.w, s.h);
            ExpectBox(r->ScreenRect(), c.*(s.expected));
        }
}

TEST(WidgetLayout, NestedRectanglesFollowTheirParentsAndItsScale) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* panel = MakeBox(engine, &root->GetObject(), "panel", {100, 100, 400, 200});
    Object* half = engine.CreateObject("right half", panel);
    // The right half of the panel spans x 300 to 500 and y 100 to 300. Moving it by 10 and
    // shrinking it by 20 leaves a margin of 10 on each side: 310, 110, 180, 180.
    auto* halfRect = half->AddComponent<WidgetRect>();
    halfRect->anchorMin = {0.5f, 0};
    halfRect->anchorMax = {1, 1};
    halfRect->pivot = {0, 0};
    halfRect->position = {10, 10};
    halfRect->sizeDelta = {-20, -20};
    Object* corner = engine.CreateObject("corner", half);
    auto* cornerRect = corner->AddComponent<WidgetRect>();
    // Anchor and pivot are both the bottom-right corner, so the box ends where its parent does:
    // 310 + 180 - 20 = 470 and 110 + 180 - 20 = 270.
    cornerRect->SetFixed({1, 1}, {1, 1}, {0, 0}, {20, 20});
    // An object without a rectangle of its own fills its parent.
    Object* plain = engine.CreateObject("plain", half);
    Object* filler = engine.CreateObject("filler", plain);
    auto* fillerRect = filler->AddComponent<WidgetRect>();
    fillerRect->SetStretch({});

    root->UpdateLayout();
    ExpectBox(panel->GetComponent<WidgetRect>()->ScreenRect(), {100, 100, 400, 200});
    ExpectBox(halfRect->ScreenRect(), {310, 110, 180, 180});
    ExpectBox(cornerRect->ScreenRect(), {470, 270, 20, 20});
    ExpectBox(fillerRect->ScreenRect(), {310, 110, 180, 180});

    // Scaling the panel about its top-left pivot doubles everything inside it from that point.
    panel->localScale = {2, 2, 1};
    root->UpdateLayout();
    ExpectBox(panel->GetComponent<WidgetRect>()->ScreenRect(), {100, 100, 800, 400});
    // The left edge was 210 to the right of the pivot at x 100, so it moves to 100 + 2 x 210 =
    // 520. The margins double as well, from 10 to 20.
    ExpectBox(halfRect->ScreenRect(), {520, 120, 360, 360});
    ExpectBox(cornerRect->ScreenRect(), {840, 440, 40, 40});
    // The canvas box already includes the panel's own scale. It matches the screen box here
    // because the canvas scale is 1.
    ExpectBox(cornerRect->CanvasRect(), {840, 440, 40, 40});
}

TEST(WidgetLayout, ASizeShrunkBelowZeroIsEmpty) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* o = engine.CreateObject("w", &root->GetObject());
    auto* r = o->AddComponent<WidgetRect>();
    // Each axis is treated by itself: the width of -50 becomes 0 while the height of 20 is kept.
    r->SetFixed({0, 0}, {0, 0}, {10, 10}, {-50, 20});
    root->UpdateLayout();
    EXPECT_EQ(r->ScreenRect().w, 0);
    EXPECT_EQ(r->ScreenRect().h, 20);
}

TEST(WidgetLayout, NonFiniteOffsetIsReportedAndDrawnEmpty) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* o = MakeBox(engine, &root->GetObject(), "broken", {NAN, 0, 10, 10});
    o->AddComponent<ImageView>();
    LogCapture log;
    auto list = root->BuildDrawList(1280, 720);
    // A second pass over the same broken widget, there just to show that the message is not
    // repeated.
    root->BuildDrawList(1280, 720);
    EXPECT_EQ(log.Lines().size(), 1u) << "reported once, not every frame";
    EXPECT_TRUE(log.Contains("broken"));
    // The widget still yields a command, but its whole box is zero, including the height and width
    // that were finite.
    ASSERT_EQ(list.size(), 1u);
    ExpectBox(list[0].rect, {0, 0, 0, 0});
}

// Layout containers.

struct LayoutFixture : ::testing::Test {
    // Declaration order matters here: root is built from engine and container from root, so these
    // members cannot be reordered. The test framework makes a new fixture for each test, so no
    // container or child carries over.
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* container = MakeBox(engine, &root->GetObject(), "container", {0, 0, 300, 400});
    std::vector<Object*> kids;

    // Names restart at kid0 on each call, but the new children are appended to kids, so tests
    // should address them by index there and not by name.
    void AddKids(int n, UiVec2 size = {100, 50}) {
        for (int i = 0; i < n; ++i) {
            Object* k = engine.CreateObject("kid" + std::to_string(i), container);
            k->AddComponent<WidgetRect>()->sizeDelta = size;
            kids.push_back(k);
        }
    }
    // Runs a layout pass before reading, so a test may change fields and ask at once. The index is
    // the order of creation and does not change when siblings are reordered.
    UiBox Rect(int i) {
        root->UpdateLayout();
        return kids[i]->GetComponent<WidgetRect>()->ScreenRect();
    }
};

TEST_F(LayoutFixture, VerticalStacksActiveChildrenInSiblingOrder) {
    auto* v = container->AddComponent<VerticalLayout>();
    // The padding is 10 on both sides, 20 above and none below, which leaves an inner area of 280
    // x 380 starting at (10, 20). Each child then starts 50 + 5 = 55 below the one before.
    v->padding = {10, 10, 20, 0};
    v->spacing = 5;
    AddKids(3);
    ExpectBox(Rect(0), {10, 20, 100, 50});
    ExpectBox(Rect(1), {10, 75, 100, 50});
    ExpectBox(Rect(2), {10, 130, 100, 50});

    // The hidden child gives up its spacing along with its height, so the third child moves up to
    // 75, where the second was.
    kids[1]->SetActive(false);
    ExpectBox(Rect(0), {10, 20, 100, 50});
    ExpectBox(Rect(2), {10, 75, 100, 50});

    kids[2]->SetAsFirstSibling();
    ExpectBox(Rect(2), {10, 20, 100, 50});
    ExpectBox(Rect(0), {10, 75, 100, 50});
}

TEST_F(LayoutFixture, VerticalAlignsAndControlsSizes) {
    auto* v = container->AddComponent<VerticalLayout>();
    v->padding = {10, 10, 20, 0};
    v->spacing = 5;
    AddKids(3);

    // The stack is centred as one block: x is 10 + (280 - 100) / 2 = 100 and y is 20 + (380 - 160)
    // / 2 = 130. The third child comes two steps of 55 later, at 240.
    v->childAlignment = UiAlign::Center;
    // Inner area 280 x 380; the stack is 3 x 50 + 2 x 5 = 160 high.
    ExpectBox(Rect(0), {100, 130, 100, 50});
    ExpectBox(Rect(2), {100, 240, 100, 50});

    // The end of the stack meets the bottom of the inner area, so the last child starts at 400 -
    // 50 = 350, and at 290 - 100 = 190 across.
    v->childAlignment = UiAlign::BottomRight;
    ExpectBox(Rect(2), {190, 350, 100, 50});

    v->childAlignment = UiAlign::TopLeft;
    v->controlChildWidth = true;
    v->controlChildHeight = true;
    // With two children left there is one gap, so each gets (380 - 5) / 2 = 187.5 of the height
    // and the full 280 of the width. The second starts at 20 + 187.5 + 5 = 212.5.
    kids[1]->SetActive(false);
    ExpectBox(Rect(0), {10, 20, 280, 187.5f});
    ExpectBox(Rect(2), {10, 212.5f, 280, 187.5f});
}

TEST_F(LayoutFixture, HorizontalPlacesChildrenLeftToRightAlignedAndSized) {
    auto* h = container->AddComponent<HorizontalLayout>();
    h->padding = {10, 10, 20, 0};
    h->spacing = 5;
    AddKids(2, {100, 50});
    // Inner area 280 x 380 from (10, 20); the row is 100 + 5 + 100 = 205 wide.
    struct Case {
        UiAlign align;
        UiBox first, second;
    };
    // Centred, the row starts at 10 + (280 - 205) / 2 = 47.5 and sits at 20 + (380 - 50) / 2 =
    // 185. At the bottom right it starts at 290 - 205 = 85.
    const Case cases[] = {{UiAlign::TopLeft, {10, 20, 100, 50}, {115, 20, 100, 50}},
                          {UiAlign::Center, {47.5f, 185, 100, 50}, {152.5f, 185, 100, 50}},
                          {UiAlign::BottomRight, {85, 350, 100, 50}, {190, 350, 100, 50}}};
    for (const Case& c : cases) {
        h->childAlignment = c.align;
        ExpectBox(Rect(0), c.first);
        ExpectBox(Rect(1), c.second);
    }
    // An inactive child takes no place; controlled sizes share the width and fill the height.
    h->childAlignment = UiAlign::TopLeft;
    // The new child lands at index 2. With index 1 hidden, the two active ones share the width:
    // (280 - 5) / 2 = 137.5 each.
    AddKids(1);
    kids[1]->SetActive(false);
    h->controlChildWidth = true;
    h->controlChildHeight = true;
    ExpectBox(Rect(0), {10, 20, 137.5f, 380});
    ExpectBox(Rect(2), {152.5f, 20, 137.5f, 380});
}

TEST_F(LayoutFixture, GridFillsRowsBySiblingOrder) {
    auto* g = container->AddComponent<GridLayout>();
    g->cellSize = {100, 60};
    g->spacing = {10, 5};
    g->constraint = GridConstraint::FixedColumns;
    g->constraintCount = 3;
    AddKids(5);
    // A step is 110 across and 65 down, so the fifth child is in the second row, second column, at
    // (110, 65). The cell size replaces the child's own 100 x 50, hence a height of 60.
    const UiBox expected[] = {{0, 0, 100, 60}, {110, 0, 100, 60}, {220, 0, 100, 60},
                              {0, 65, 100, 60}, {110, 65, 100, 60}};
    for (int i = 0; i < 5; ++i) ExpectBox(Rect(i), expected[i]);

    // An inactive cell closes up; a child that ignores layout keeps its anchored place.
    kids[0]->SetActive(false);
    auto* free = kids[4]->GetComponent<WidgetRect>();
    // The child leaves the grid's flow and is placed by its anchors against the container: 300 -
    // 30 = 270 and 400 - 30 = 370.
    free->ignoreLayout = true;
    free->SetFixed({1, 1}, {1, 1}, {0, 0}, {30, 30});
    ExpectBox(Rect(1), {0, 0, 100, 60});
    ExpectBox(Rect(3), {220, 0, 100, 60});
    ExpectBox(Rect(4), {270, 370, 30, 30});
}

TEST_F(LayoutFixture, GridColumnCountFromConstraint) {
    auto* g = container->AddComponent<GridLayout>();
    g->cellSize = {100, 60};
    g->spacing = {10, 5};
    AddKids(5);
    struct Case {
        GridConstraint constraint;
        int count;
        float width;
        int columns;
    };
    // Three cells of 100 with two gaps of 10 need 320, so 319 falls back to two columns. With
    // fixed rows the count is rounded up: five children in two rows need three columns.
    const Case cases[] = {
        {GridConstraint::Flexible, 0, 330, 3},
        {GridConstraint::Flexible, 0, 320, 3},  // exactly three cells and two gaps
        {GridConstraint::Flexible, 0, 319, 2},
        {GridConstraint::Flexible, 0, 50, 1},   // narrower than one cell still holds one
        {GridConstraint::FixedRows, 2, 300, 3},
        {GridConstraint::FixedColumns, 0, 300, 1},  // a count below 1 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        g->constraint = c.constraint;
        g->constraintCount = c.count;
        // Asked directly with an area and a child count, so the container's real width of 300
        // plays no part and no layout pass is needed.
        EXPECT_EQ(g->Columns({0, 0, c.width, 400}, 5), c.columns);
    }
}

TEST_F(LayoutFixture, GridPlacesTheChildrenOfSpawnedCells) {
    // Health bars spawned into a team column: each bar's fill follows its own cell.
    auto* g = container->AddComponent<GridLayout>();
    g->cellSize = {140, 30};
    g->spacing = {0, 4};
    g->constraint = GridConstraint::FixedColumns;
    g->constraintCount = 1;
    // Top alignment also centres the column across the container, which sets its left edge at (300
    // - 140) / 2 = 80.
    g->childAlignment = UiAlign::Top;
    std::vector<WidgetRect*> fills;
    for (int i = 0; i < 3; ++i) {
        Object* bar = engine.CreateObject("bar", container);
        Object* fill = engine.CreateObject("fill", bar);
        fill->AddComponent<ImageView>();
        // The rectangle is fetched, not added, because adding the image has already given the
        // object one. The bar itself is given none here, yet its child must still follow the bar's
        // cell.
        auto* r = fill->GetComponent<WidgetRect>();
        r->SetStretch({2, 2, 2, 2});
        fills.push_back(r);
    }
    root->UpdateLayout();
    // The inset of 2 on each side turns the 140 x 30 cell at x 80 into 136 x 26 at x 82. The third
    // cell starts at 2 x (30 + 4) = 68, so its fill is at 70.
    ExpectBox(fills[0]->ScreenRect(), {82, 2, 136, 26});
    ExpectBox(fills[2]->ScreenRect(), {82, 70, 136, 26});
}

} // namespace
