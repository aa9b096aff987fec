/*
 * Builds small widget trees, asks the root for its draw list and checks the commands that come
 * back: which widgets appear, in what order, and with what colour, fill, text and pixel size. Each
 * test owns its engine and tree. A list is a snapshot, so the tests change a widget and then build
 * again to see the effect. The expected alphas and tints are products of the widget's own colour
 * and whatever applies to it, such as fade groups or a button's state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestTree.h"

using namespace af;
using namespace uitest;

namespace {

// Turns a list into object names in draw order. Text commands get a suffix, so an image and a
// label on one object stay apart as "a" and "a:text". The cast is unchecked: each source must
// point to a live Object.
std::vector<std::string> Sources(const std::vector<UiDrawCommand>& list) {
    std::vector<std::string> out;
    for (auto& c : list) {
        auto* o = static_cast<const Object*>(c.source);
        out.push_back(o->Name() + (c.kind == UiDrawKind::Text ? ":text" : ""));
    }
    return out;
}

TEST(DrawList, ParentsBeforeChildrenSiblingsInOrderSkippingHidden) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* canvas = &root->GetObject();
    canvas->AddComponent<ImageView>();
    Object* a = MakeBox(engine, canvas, "a", {0, 0, 100, 100});
    a->AddComponent<Label>("hello");  // added before the image: still drawn after it
    a->AddComponent<ImageView>();
    Object* a1 = MakeBox(engine, a, "a1", {0, 0, 10, 10});
    a1->AddComponent<ImageView>();
    Object* hidden = MakeBox(engine, a, "hidden", {0, 0, 10, 10});
    hidden->AddComponent<ImageView>();
    // This object is active itself; it stays out of the list because its parent is inactive.
    MakeBox(engine, hidden, "under hidden", {0, 0, 5, 5})->AddComponent<ImageView>();
    hidden->SetActive(false);
    Object* b = MakeBox(engine, canvas, "b", {0, 0, 100, 100});
    b->AddComponent<ImageView>();
    Object* disabled = MakeBox(engine, canvas, "disabled image", {0, 0, 10, 10});
    // Here the object stays active and just the image component is switched off.
    disabled->AddComponent<ImageView>()->SetEnabled(false);
    // A label given no text adds no command.
    MakeBox(engine, canvas, "empty label", {0, 0, 10, 10})->AddComponent<Label>();
    // An inner canvas is its own draw list.
    Object* inner = MakeBox(engine, canvas, "inner canvas", {0, 0, 10, 10});
    inner->AddComponent<UiRoot>();
    inner->AddComponent<ImageView>();

    EXPECT_EQ(Sources(root->BuildDrawList(1280, 720)),
              (std::vector<std::string>{"canvas", "a", "a:text", "a1", "b"}));

    // Moving b to the front puts it behind a on screen, and a moves along with its text and child
    // as one block.
    b->SetAsFirstSibling();
    EXPECT_EQ(Sources(root->BuildDrawList(1280, 720)),
              (std::vector<std::string>{"canvas", "b", "a", "a:text", "a1"}));

    canvas->SetActive(false);
    EXPECT_TRUE(root->BuildDrawList(1280, 720).empty());
}

TEST(DrawList, FadeGroupsMultiplyAndZeroAlphaIsSkipped) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* popup = MakeBox(engine, &root->GetObject(), "popup", {0, 0, 100, 100});
    auto* outer = popup->AddComponent<FadeGroup>();
    outer->SetAlpha(0.5f);
    Object* panel = MakeBox(engine, popup, "panel", {0, 0, 100, 100});
    panel->AddComponent<FadeGroup>()->SetAlpha(0.5f);
    auto* image = panel->AddComponent<ImageView>();
    image->color = {1, 0, 0, 0.8f};
    auto* label = MakeBox(engine, panel, "text", {0, 0, 100, 20})->AddComponent<Label>("<b>WIN</b>");
    label->color = {1, 1, 1, 1};
    MakeBox(engine, &root->GetObject(), "clear", {0, 0, 10, 10})->AddComponent<ImageView>()->color =
        {1, 1, 1, 0};

    // The two groups give 0.5 x 0.5 = 0.25. The image's own 0.8 makes that 0.2, while its red
    // stays 1, so colour is not premultiplied by alpha. The "clear" box has no group and is
    // dropped for its own zero alpha, which leaves two commands.
    auto list = root->BuildDrawList(1280, 720);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(list[0].alpha, 0.25f);
    EXPECT_FLOAT_EQ(list[0].color.a, 0.2f);
    EXPECT_FLOAT_EQ(list[0].color.r, 1);
    ASSERT_EQ(list[1].runs.size(), 1u);
    EXPECT_FLOAT_EQ(list[1].runs[0].color.a, 0.25f);
    EXPECT_TRUE(list[1].runs[0].bold);

    // A disabled group has no effect; a group at 0 hides its whole subtree.
    outer->SetEnabled(false);
    // With the outer group off, just the panel's own 0.5 is left.
    EXPECT_FLOAT_EQ(root->BuildDrawList(1280, 720)[0].alpha, 0.5f);
    outer->SetEnabled(true);
    outer->SetAlpha(0);
    EXPECT_TRUE(root->BuildDrawList(1280, 720).empty());
}

TEST(DrawList, FillAmountIsClampedAndCarried) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* bar = MakeBox(engine, &root->GetObject(), "armour", {0, 0, 200, 20});
    auto* image = bar->AddComponent<ImageView>();
    image->fillMethod = FillMethod::Horizontal;
    image->fillOrigin = FillOrigin::Right;
    image->sprite = "ui/bar";
    struct Case {
        float set;
        float expected;
    };
    // The order matters. Infinity and NaN are refused and leave the earlier value, so the last two
    // rows expect the 0.25 set by the row before them. Finite values are clamped instead: 1.7
    // becomes 1 and -0.3 becomes 0.
    const Case cases[] = {{0.579f, 0.579f}, {1, 1}, {1.7f, 1}, {-0.3f, 0}, {0, 0}, {0.25f, 0.25f},
                          {INFINITY, 0.25f}, {NAN, 0.25f}};
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        image->SetFillAmount(c.set);
        EXPECT_FLOAT_EQ(image->FillAmount(), c.expected);
        auto list = root->BuildDrawList(1280, 720);
        if (c.expected == 0) {
            EXPECT_TRUE(list.empty()) << "nothing of an empty bar is drawn";
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_FLOAT_EQ(list[0].fillAmount, c.expected);
        EXPECT_EQ(list[0].fillMethod, FillMethod::Horizontal);
        EXPECT_EQ(list[0].fillOrigin, FillOrigin::Right);
        EXPECT_EQ(list[0].sprite, "ui/bar");
    }
    // One line for each of the two non-finite values; clamping 1.7 and -0.3 is silent.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(DrawList, TextCarriesWhatTheRendererNeedsAtTheScreenScale) {
    Engine engine;
    UiRoot* root = MakeRoot(engine, 0);  // 800x360 by width: 0.625 pixels per unit
    Object* o = engine.CreateObject("message", &root->GetObject());
    auto* label = o->AddComponent<Label>("<color=#ff0000>ENEMY DETECTED</color>");
    label->SetFontSize(40);
    label->align = UiAlign::Center;
    label->wrap = false;
    label->bestFit = true;
    label->minFontSize = 16;
    // In pixels the width is 800 x 0.625 = 500, centred on a screen 800 wide, so the left edge is
    // 400 - 250 = 150. The font sizes scale alike: 40 gives 25 and the minimum of 16 gives 10.
    o->GetComponent<WidgetRect>()->SetFixed({0.5f, 0}, {0.5f, 0}, {0, 40}, {800, 80});

    auto list = root->BuildDrawList(800, 360);
    ASSERT_EQ(list.size(), 1u);
    const UiDrawCommand& c = list[0];
    EXPECT_EQ(c.kind, UiDrawKind::Text);
    ExpectBox(c.rect, {150, 25, 500, 50});  // top 40 units down
    EXPECT_FLOAT_EQ(c.fontPixels, 25);
    EXPECT_FLOAT_EQ(c.minFontPixels, 10);
    EXPECT_EQ(c.align, UiAlign::Center);
    EXPECT_FALSE(c.wrap);
    EXPECT_TRUE(c.bestFit);
    // The colour tag is used up by parsing: it sets the run's colour and is gone from its text.
    ASSERT_EQ(c.runs.size(), 1u);
    EXPECT_EQ(c.runs[0].text, "ENEMY DETECTED");
    EXPECT_EQ(c.runs[0].color, UiColor::Red());
}

TEST(DrawList, ButtonsTintTheirImageByState) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    auto b = MakeButton(engine, &root->GetObject(), "fire", {0, 0, 100, 100});
    b->object->GetComponent<ImageView>()->color = {0.5f, 1, 1, 1};
    b->button->pressedTint = {0.5f, 0.5f, 0.5f, 1};
    b->button->disabledTint = {1, 1, 1, 0.5f};
    // Rebuilds the list on each call, so it shows the button's present state. If nothing were
    // drawn, at() would throw rather than read past the end.
    auto colour = [&] { return root->BuildDrawList(1280, 720).at(0).color; };

    EXPECT_EQ(colour(), (UiColor{0.5f, 1, 1, 1}));
    root->PointerDown(50, 50, 0);
    // The tint multiplies the image's colour channel by channel: red 0.5 x 0.5 = 0.25, green and
    // blue 1 x 0.5 = 0.5.
    EXPECT_EQ(colour(), (UiColor{0.25f, 0.5f, 0.5f, 1}));
    // Released first, so the next check sees the disabled tint on a button that is no longer held.
    root->PointerUp(50, 50, 0);
    b->button->interactable = false;
    EXPECT_EQ(colour(), (UiColor{0.5f, 1, 1, 0.5f}));
}

TEST(DrawList, ABadScreenSizeGivesNothingAndSaysWhy) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    MakeBox(engine, &root->GetObject(), "x", {0, 0, 10, 10})->AddComponent<ImageView>();
    const float sizes[][2] = {{0, 720}, {1280, -1}, {NAN, 720}, {1280, INFINITY}};
    for (auto& s : sizes) {
        // A new capture for each size, so each bad size has to log its own message.
        LogCapture log;
        EXPECT_TRUE(root->BuildDrawList(s[0], s[1]).empty());
        EXPECT_TRUE(log.Contains("screen size"));
    }
    // The refused sizes leave the root usable: the next good size draws the box.
    EXPECT_EQ(root->BuildDrawList(1280, 720).size(), 1u);
}

} // namespace
