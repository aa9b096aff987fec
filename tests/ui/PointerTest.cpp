/*
 * Sends presses, moves and releases to a UiRoot and checks which widget reacts, mostly by counting
 * clicks on two overlapping buttons. A press is remembered per pointer id, and a click follows
 * only if the release with that id lands on the same button while it can still be clicked. Sliders
 * use the same pointer path but follow the drag wherever it goes. The last tests cover
 * HandlerList, which carries the click and value callbacks, when handlers change the list or throw
 * during a call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UiTestTree.h"

using namespace af;
using namespace uitest;

namespace {

// A position in screen pixels. The root starts at 1280 x 720, where one pixel is one canvas unit,
// so outside the scaling test these numbers can be compared with the button rectangles directly.
struct Tap {
    float x, y;
};

// Two overlapping buttons: `lower` drawn first, `upper` after it, overlapping in x 150..200.
struct TwoButtons {
    // Member order matters here: the root needs the engine, the canvas needs the root and the
    // buttons need the canvas. Destruction runs the other way, so the engine goes last.
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* canvas = &root->GetObject();
    std::unique_ptr<CountedButton> lower = MakeButton(engine, canvas, "lower", {100, 100, 100, 50});
    std::unique_ptr<CountedButton> upper = MakeButton(engine, canvas, "upper", {150, 100, 100, 50});

    // True only if both the press and the release were taken. They are separate statements so that
    // the release is sent even after a refused press; joining the calls with && would skip it.
    bool TapAt(Tap t, int id = 0) {
        bool down = root->PointerDown(t.x, t.y, id);
        bool up = root->PointerUp(t.x, t.y, id);
        return down && up;
    }
};

// Lets a TEST_F use the members of TwoButtons by name, with a new pair for each test. The table
// tests build their own TwoButtons instead, because they need a new pair for each row.
struct PointerFixture : ::testing::Test, TwoButtons {};

// The lower button spans x 100..200 and the upper one 150..250, both at y 100..150. So 120 hits
// the lower one alone, 175 hits both and 230 the upper one alone.
constexpr Tap OnlyLower{120, 125};
constexpr Tap Overlap{175, 125};
constexpr Tap OnlyUpper{230, 125};
constexpr Tap Nowhere{600, 600};

TEST_F(PointerFixture, TheTopmostButtonUnderThePointerTakesTheClick) {
    EXPECT_TRUE(TapAt(Overlap));
    EXPECT_EQ(upper->clicks, 1);
    EXPECT_EQ(lower->clicks, 0);
    EXPECT_TRUE(TapAt(OnlyLower));
    EXPECT_EQ(lower->clicks, 1);
    EXPECT_FALSE(TapAt(Nowhere));

    // Sibling order is drawing order: bring the lower one to the front.
    lower->object->SetAsLastSibling();
    TapAt(Overlap);
    EXPECT_EQ(lower->clicks, 2);
    EXPECT_EQ(upper->clicks, 1);
}

TEST_F(PointerFixture, AChildButtonIsAboveItsParent) {
    // The child's rectangle is relative to its parent, so it covers 110..130 on the canvas in both
    // directions. The tap at 115 is inside both buttons, and only the child may count it.
    auto inner = MakeButton(engine, lower->object, "inner", {10, 10, 20, 20});
    TapAt({115, 115});
    EXPECT_EQ(inner->clicks, 1);
    EXPECT_EQ(lower->clicks, 0);
}

// A rectangle includes its left and top edges and excludes its right and bottom ones. At x 450 the
// two buttons touch, and the tap belongs to the right one alone.
TEST_F(PointerFixture, EdgesBelongToOneButtonOnly) {
    auto left = MakeButton(engine, canvas, "left", {400, 400, 50, 50});
    auto right = MakeButton(engine, canvas, "right", {450, 400, 50, 50});
    TapAt({450, 420});
    EXPECT_EQ(right->clicks, 1);
    EXPECT_EQ(left->clicks, 0);
    TapAt({449.9f, 420});
    EXPECT_EQ(left->clicks, 1);
    // The far edges are outside: nothing lies beyond them to take the tap instead.
    EXPECT_FALSE(TapAt({500, 420}));
    EXPECT_FALSE(TapAt({420, 450}));
    EXPECT_TRUE(TapAt({400, 400}));
    // One click came from x 449.9 and one from the corner at 400, 400; the taps on the far edges
    // added none.
    EXPECT_EQ(left->clicks, 2);
    EXPECT_EQ(right->clicks, 1);
}

// Two outcomes have to be kept apart. A button that is locked, or in a group that is locked or at
// alpha 0, still swallows the tap, so the one beneath gets nothing. An inactive object, a disabled
// button component or a group with blocksInput off lets the tap fall through to the lower button.
TEST(Pointers, WhatCannotBeClickedGetsNothingAndShieldsWhatIsBeneath) {
    struct Case {
        const char* name;
        // Changes a newly built pair before the tap, so a row sets only what differs from the
        // plain case.
        std::function<void(TwoButtons&)> arrange;
        Tap tap;
        int lowerClicks;
        int upperClicks;
    };
    const Case cases[] = {
        {"upper not interactable", [](TwoButtons& f) { f.upper->button->interactable = false; },
         Overlap, 0, 0},
        {"upper not interactable, tapped alone", [](TwoButtons& f) { f.upper->button->interactable = false; },
         OnlyUpper, 0, 0},
        {"upper inactive", [](TwoButtons& f) { f.upper->object->SetActive(false); }, Overlap, 1, 0},
        {"upper's component disabled", [](TwoButtons& f) { f.upper->button->SetEnabled(false); },
         Overlap, 1, 0},
        {"upper in a group at alpha 0",
         [](TwoButtons& f) { f.upper->object->AddComponent<FadeGroup>()->SetAlpha(0); }, Overlap, 0, 0},
        {"upper in a non-interactable group",
         [](TwoButtons& f) { f.upper->object->AddComponent<FadeGroup>()->interactable = false; },
         Overlap, 0, 0},
        {"upper in a group that lets input through",
         [](TwoButtons& f) { f.upper->object->AddComponent<FadeGroup>()->blocksInput = false; },
         Overlap, 1, 0},
        {"upper in a half-faded group",
         [](TwoButtons& f) { f.upper->object->AddComponent<FadeGroup>()->SetAlpha(0.5f); }, Overlap, 0, 1},
        {"a backdrop image over both",
         [](TwoButtons& f) {
             // Created after the buttons, so it is the last sibling and drawn over them. With
             // blocksPointer set it takes the tap although it has no click of its own.
             Object* backdrop = MakeBox(f.engine, f.canvas, "backdrop", {0, 0, 1280, 720});
             backdrop->AddComponent<ImageView>()->blocksPointer = true;
         },
         OnlyLower, 0, 0},
        {"a decorative image over both",
         [](TwoButtons& f) {
             // The same size and order as the backdrop but without blocksPointer, so the tap goes
             // through to the button.
             Object* glow = MakeBox(f.engine, f.canvas, "glow", {0, 0, 1280, 720});
             glow->AddComponent<ImageView>();
         },
         OnlyLower, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoButtons f;
        c.arrange(f);
        f.TapAt(c.tap);
        EXPECT_EQ(f.lower->clicks, c.lowerClicks);
        EXPECT_EQ(f.upper->clicks, c.upperClicks);
    }
}

TEST_F(PointerFixture, AGroupHigherUpLocksEverythingInside) {
    // A popup fading in: the popup panel holds a button and is not interactable yet.
    Object* popup = MakeBox(engine, canvas, "popup", {0, 0, 600, 400});
    auto* group = popup->AddComponent<FadeGroup>();
    // The lock sits on the panel, not on the button, so the button has to consult the groups above
    // it.
    group->interactable = false;
    auto ok = MakeButton(engine, popup, "ok", {300, 300, 80, 40});
    TapAt({320, 320});
    EXPECT_EQ(ok->clicks, 0);
    EXPECT_FALSE(ok->button->IsClickable());
    // A click made from code obeys the same lock as a tap and reports the refusal by returning
    // false.
    EXPECT_FALSE(ok->button->Click());
    // Unlocking needs no other call: the next tap already sees the new value.
    group->interactable = true;
    TapAt({320, 320});
    EXPECT_EQ(ok->clicks, 1);
}

TEST(Pointers, AClickNeedsDownAndUpOnTheSameButton) {
    struct Case {
        const char* name;
        Tap down, up;
        // Only the lower button has an expected count. The upper one must stay at 0 in all rows,
        // including those where the pointer goes down or up on it.
        int lowerClicks;
    };
    const Case cases[] = {
        {"down and up on it", OnlyLower, {105, 140}, 1},
        {"down on it, up on another", OnlyLower, OnlyUpper, 0},
        {"down on it, up outside", OnlyLower, Nowhere, 0},
        {"down outside, up on it", Nowhere, OnlyLower, 0},
        {"down on another, up on it", OnlyUpper, OnlyLower, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoButtons f;
        f.root->PointerDown(c.down.x, c.down.y, 0);
        // The pointer travels to the release point first, as in a real drag, so the button also
        // sees it leave before the release.
        f.root->PointerMove(c.up.x, c.up.y, 0);
        f.root->PointerUp(c.up.x, c.up.y, 0);
        EXPECT_EQ(f.lower->clicks, c.lowerClicks);
        EXPECT_EQ(f.upper->clicks, 0);
    }
}

TEST_F(PointerFixture, AButtonHiddenOrLockedWhileHeldDoesNotClick) {
    root->PointerDown(OnlyLower.x, OnlyLower.y, 0);
    lower->object->SetActive(false);
    // Shown again before the release, so the button is clickable at that moment and only the lost
    // press can explain the missing click.
    lower->object->SetActive(true);
    root->PointerUp(OnlyLower.x, OnlyLower.y, 0);
    EXPECT_EQ(lower->clicks, 0) << "the press ended when the button was hidden";

    root->PointerDown(OnlyLower.x, OnlyLower.y, 0);
    // Here the press is not ended by hiding; the lock is in force when the release arrives, and
    // that is enough to prevent the click.
    lower->button->interactable = false;
    root->PointerUp(OnlyLower.x, OnlyLower.y, 0);
    EXPECT_EQ(lower->clicks, 0);

    // Unlocked again, or the cancel check below would pass merely because the button was still
    // locked.
    lower->button->interactable = true;
    root->PointerDown(OnlyLower.x, OnlyLower.y, 0);
    // Cancelling drops the press held by this pointer id, so the release after it has nothing to
    // complete.
    root->PointerCancel(0);
    root->PointerUp(OnlyLower.x, OnlyLower.y, 0);
    EXPECT_EQ(lower->clicks, 0);
}

// Presses are kept by pointer id, so what one finger does must not end or complete the press of
// another.
TEST_F(PointerFixture, TwoFingersPressTwoButtonsIndependently) {
    root->PointerDown(OnlyLower.x, OnlyLower.y, 1);
    root->PointerDown(OnlyUpper.x, OnlyUpper.y, 2);
    EXPECT_TRUE(lower->button->IsPressed());
    EXPECT_TRUE(upper->button->IsPressed());

    // Finger 2 lifting over the lower button does not click it: finger 2 pressed the upper one.
    root->PointerUp(OnlyLower.x, OnlyLower.y, 2);
    EXPECT_EQ(lower->clicks, 0);
    EXPECT_EQ(upper->clicks, 0);
    EXPECT_FALSE(upper->button->IsPressed());
    EXPECT_TRUE(lower->button->IsPressed());

    root->PointerUp(OnlyLower.x, OnlyLower.y, 1);
    EXPECT_EQ(lower->clicks, 1);

    // Both fingers on one button: each down-up pair is its own click.
    root->PointerDown(OnlyUpper.x, OnlyUpper.y, 1);
    root->PointerDown(OnlyUpper.x, OnlyUpper.y, 2);
    root->PointerUp(OnlyUpper.x, OnlyUpper.y, 1);
    // The button stays pressed until the last finger on it lifts, even though the first release
    // has already clicked.
    EXPECT_TRUE(upper->button->IsPressed());
    root->PointerUp(OnlyUpper.x, OnlyUpper.y, 2);
    EXPECT_EQ(upper->clicks, 2);
    EXPECT_FALSE(upper->button->IsPressed());
}

TEST(PointerScaling, ScreenPixelsAreMappedToCanvasUnits) {
    // Matching width at 800x360: 0.625 pixels per unit, the canvas is 1280 x 576.
    Engine engine;
    UiRoot* root = MakeRoot(engine, 0);
    root->SetScreenSize(800, 360);
    Object* o = engine.CreateObject("fire", &root->GetObject());
    o->AddComponent<ImageView>();
    auto* button = o->AddComponent<ButtonWidget>();
    // Anchored and pivoted at the bottom right corner with a margin of 20: on the 1280 x 576
    // canvas it covers x 1060..1260 and y 476..556. Multiplied by 0.625, that gives the pixel
    // ranges below.
    o->GetComponent<WidgetRect>()->SetFixed({1, 1}, {1, 1}, {-20, -20}, {200, 80});
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // On screen the button spans x 662.5..787.5 and y 297.5..347.5.
    const struct {
        Tap tap;
        int clicks;
    } cases[] = {{{700, 320}, 1}, {{663, 298}, 1}, {{787, 347}, 1},
                 {{650, 320}, 0}, {{700, 290}, 0}, {{1100, 540}, 0}};
    // The click counter is not reset between rows, so the expected value is a running total.
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap.x);
        root->PointerDown(c.tap.x, c.tap.y, 0);
        root->PointerUp(c.tap.x, c.tap.y, 0);
        expected += c.clicks;
        EXPECT_EQ(clicks, expected);
    }
    // Dividing by the scale gives canvas units: 700 / 0.625 = 1120 and 320 / 0.625 = 512.
    UiVec2 p = root->ScreenToCanvas(700, 320);
    EXPECT_NEAR(p.x, 1120, 1e-3f);
    EXPECT_NEAR(p.y, 512, 1e-3f);
}

TEST(PointerInput, BadPositionsAreRefusedWithoutAClick) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    // The button covers the whole canvas, so a missing click cannot be put down to a tap beside
    // it.
    auto b = MakeButton(engine, &root->GetObject(), "b", {0, 0, 1280, 720});
    LogCapture log;
    EXPECT_FALSE(root->PointerDown(NAN, 10, 0));
    root->PointerUp(10, INFINITY, 0);
    EXPECT_EQ(b->clicks, 0);
    EXPECT_TRUE(log.Contains("not a number"));
    EXPECT_FALSE(root->SetScreenSize(-1, 720));
    // A refused size leaves the previous one in place.
    EXPECT_EQ(root->ScreenSize(), (UiVec2{1280, 720}));
}

TEST(PointerInput, AHandlerMayHideItsOwnPopup) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    Object* popup = MakeBox(engine, &root->GetObject(), "popup", {0, 0, 400, 400});
    auto close = MakeButton(engine, popup, "close", {10, 10, 50, 50});
    // The counting handler was added first, in MakeButton, so the click is counted before this one
    // hides the popup, and with it the button whose click is still being handled.
    close->button->onClick.Add([popup] { popup->SetActive(false); });
    root->PointerDown(20, 20, 0);
    root->PointerUp(20, 20, 0);
    EXPECT_FALSE(popup->IsActiveSelf());
    EXPECT_EQ(close->clicks, 1);
    EXPECT_EQ(root->ObjectAt(20, 20), nullptr);
}

// Sliders.

TEST(SliderInput, DraggingSetsTheValueAlongItsRectangle) {
    Engine engine;
    UiRoot* root = MakeRoot(engine);
    // The slider covers x 100..300, so with a range of 0 to 10 the value is (x - 100) / 200 * 10:
    // 150 gives 2.5 and 250 gives 7.5.
    Object* o = MakeBox(engine, &root->GetObject(), "volume", {100, 100, 200, 20});
    auto* slider = o->AddComponent<Slider>();
    ASSERT_TRUE(slider->SetRange(0, 10));
    // The bar lies exactly over the slider. Its image does not block the pointer, so presses still
    // reach the slider underneath.
    Object* bar = MakeBox(engine, o, "bar", {0, 0, 200, 20});
    auto* fill = bar->AddComponent<ImageView>();
    slider->fill = fill;
    std::vector<float> seen;
    slider->onValueChanged.Add([&](float v) { seen.push_back(v); });

    // The press itself sets the value; no movement is needed first.
    root->PointerDown(150, 110, 3);
    EXPECT_FLOAT_EQ(slider->Value(), 2.5f);
    root->PointerMove(250, 110, 3);
    EXPECT_FLOAT_EQ(slider->Value(), 7.5f);
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.75f);
    root->PointerMove(250, 110, 3);  // no change, no call
    root->PointerMove(900, 500, 3);  // dragging past the end holds the end
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    root->PointerUp(900, 500, 3);
    root->PointerMove(100, 110, 3);  // released: moving no longer drags
    // Five events after the press give only two more calls: the repeated position, the release and
    // the move after it change nothing.
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 7.5f, 10}));

    slider->wholeNumbers = true;
    slider->direction = SliderDirection::RightToLeft;
    // The value now grows from right to left: (300 - 150) / 200 * 10 = 7.5, before rounding.
    root->PointerDown(150, 110, 0);
    EXPECT_FLOAT_EQ(slider->Value(), 8);  // 7.5 rounded

    slider->interactable = false;
    // At x 290 an unlocked slider would go to 0.5 before rounding, so a value still at 8 shows
    // that the press was ignored.
    root->PointerDown(290, 110, 0);
    EXPECT_FLOAT_EQ(slider->Value(), 8);
}

TEST(SliderInput, ValuesAndRangesAreChecked) {
    Engine engine;
    auto* slider = engine.CreateObject("s")->AddComponent<Slider>();
    int calls = 0;
    slider->onValueChanged.Add([&](float) { ++calls; });
    LogCapture log;
    EXPECT_FALSE(slider->SetRange(5, 1));
    EXPECT_FALSE(slider->SetRange(NAN, 1));
    EXPECT_EQ(slider->MaxValue(), 1);
    slider->SetValue(NAN);
    // One line for each refused range and one for the NaN value. The default range, with its
    // maximum of 1, is still in force.
    EXPECT_EQ(log.Lines().size(), 3u);
    slider->SetValue(3);
    EXPECT_EQ(slider->Value(), 1);
    ASSERT_TRUE(slider->SetRange(-1, 0.5f));  // the value follows into the new range
    EXPECT_EQ(slider->Value(), 0.5f);
    slider->SetValueWithoutNotify(-1);
    EXPECT_EQ(slider->Value(), -1);
    // The two calls come from the clamp of 3 to 1 and from the new range pulling 1 down to 0.5.
    // SetValueWithoutNotify adds none.
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0);
}

// Handler lists.

TEST(HandlerLists, ChangesDuringARunTakeEffectSafely) {
    HandlerList<> list;
    std::vector<std::string> calls;
    // Captured by reference and filled in after the first Add, so the first handler reads the real
    // id when the list runs.
    HandlerList<>::Id second = 0;
    list.Add([&] {
        calls.push_back("first");
        // Removes a handler whose turn has not come yet in the current run, so it must be skipped.
        // In the second run the id is already gone, and removing it again must leave the other
        // handlers alone.
        list.Remove(second);
        list.Add([&] { calls.push_back("added"); });
    });
    second = list.Add([&] { calls.push_back("second"); });
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    // The first handler and the added one remain; the second is gone although the list was running
    // when it was removed.
    EXPECT_EQ(list.Count(), 2u);

    calls.clear();
    list.Invoke();
    // The handler added in the first run now runs; the one added in this run waits.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    EXPECT_EQ(list.Count(), 3u);
}

TEST(HandlerLists, ClearInsideAHandlerStopsTheRest) {
    HandlerList<int> list;
    int sum = 0;
    list.Add([&](int v) {
        sum += v;
        // The handler clears the list that is calling it. The next one would add 100 * 2, so a sum
        // of 2 shows that it did not run.
        list.Clear();
    });
    list.Add([&](int v) { sum += 100 * v; });
    list.Invoke(2);
    EXPECT_EQ(sum, 2);
    EXPECT_TRUE(list.Empty());
    // An empty handler is not stored, and the id 0 says so.
    EXPECT_EQ(list.Add(nullptr), 0u);
    EXPECT_FALSE(list.Remove(12345));
}

// An exception is caught for the one handler, so the handlers after it run and the tap still
// counts as taken. The report puts the button's name before the exception text, once for the tap
// and once for the scripted click.
TEST_F(PointerFixture, AClickHandlerThatThrowsIsReportedAndTheOthersStillRun) {
    std::vector<std::string> reports;
    engine.AddErrorListener([&](const std::string& m) { reports.push_back(m); });
    int after = 0;
    lower->button->onClick.Add([] { throw std::runtime_error("database is locked"); });
    lower->button->onClick.Add([&] { ++after; });
    EXPECT_TRUE(TapAt(OnlyLower)) << "a tap";
    EXPECT_TRUE(lower->button->Click()) << "and a scripted click";
    EXPECT_EQ(after, 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "the button 'lower': database is locked");
}

} // namespace
