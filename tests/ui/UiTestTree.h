/*
 * Creates a canvas, boxes and click-counting buttons on an engine that the test supplies. MakeRoot
 * comes first, and its object then serves as the parent for MakeBox and MakeButton. The object and
 * widget pointers handed out are plain, non-owning ones; only the click counter belongs to the
 * caller.
 */
#pragma once
// Builds small widget trees for the UI tests.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace uitest {

// A match of 0 scales by screen width alone, which the tests on an 800 x 360 screen rely on.
inline af::UiRoot* MakeRoot(af::Engine& engine, float match = 0.5f) {
    af::Object* o = engine.CreateObject("canvas");
    auto* root = o->AddComponent<af::UiRoot>();
    root->SetMatch(match);
    return root;
}

// A widget object at a fixed rectangle given by its top-left corner, in canvas units.
inline af::Object* MakeBox(af::Engine& engine, af::Object* parent, const std::string& name,
                           af::UiBox box) {
    af::Object* o = engine.CreateObject(name, parent);
    // Anchor and pivot are both the top-left corner, so x and y are offsets from the parent's
    // top-left, with y growing downwards.
    af::EnsureWidgetRect(*o).SetFixed({0, 0}, {0, 0}, {box.x, box.y}, {box.w, box.h});
    return o;
}

struct CountedButton {
    af::Object* object = nullptr;
    af::ButtonWidget* button = nullptr;
    int clicks = 0;
};

// Heap-held so the click counter's address stays put.
inline std::unique_ptr<CountedButton> MakeButton(af::Engine& engine, af::Object* parent,
                                                 const std::string& name, af::UiBox box) {
    auto b = std::make_unique<CountedButton>();
    b->object = MakeBox(engine, parent, name, box);
    b->object->AddComponent<af::ImageView>();
    b->button = b->object->AddComponent<af::ButtonWidget>();
    // The handler keeps this plain pointer because the unique_ptr moves to the caller. The caller
    // must hold the result for as long as the button can be clicked.
    CountedButton* raw = b.get();
    b->button->onClick.Add([raw] { ++raw->clicks; });
    return b;
}

inline void ExpectBox(const af::UiBox& actual, const af::UiBox& expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.w, expected.w, eps);
    EXPECT_NEAR(actual.h, expected.h, eps);
}

} // namespace uitest
