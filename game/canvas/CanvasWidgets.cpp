/*
 * Builds canvas objects in two steps: one group of functions creates a child and sets its
 * rectangle, the other adds components to an object that already exists. Placed and Stretch are
 * the two roots of the first group, for fixed and stretched rectangles, and the rest of that group
 * calls them with some arguments filled in. The button builders join both steps. Most functions
 * return what they made, so a caller can go on adjusting it.
 */
#include "game/canvas/CanvasWidgets.h"

#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

namespace canvas {

af::Object* Placed(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                   af::UiVec2 pivot, af::UiVec2 offset, af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed(anchor, pivot, offset, size);
    return o;
}

// The anchor doubles as the pivot. At anchor {1, 0} with offset {-10, 10}, a child 100 wide ends
// 10 units inside the parent's right edge and starts 110 from it.
af::Object* Pinned(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                   af::UiVec2 offset, af::UiVec2 size) {
    return Placed(engine, parent, name, anchor, anchor, offset, size);
}

// The same anchor {1, 0} and offset {-10, 10} put the child's middle 10 units inside the right
// edge, so one 100 wide reaches 40 units past it.
af::Object* Centred(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                    af::UiVec2 offset, af::UiVec2 size) {
    return Placed(engine, parent, name, anchor, Center, offset, size);
}

af::Object* Sized(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size) {
    return Placed(engine, parent, name, Center, Center, {0, 0}, size);
}

af::Object* Stretch(af::Engine& engine, af::Object* parent, const std::string& name, af::UiPadding inset) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetStretch(inset);
    return o;
}

af::Object* Span(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchorMin,
                 af::UiVec2 anchorMax, af::UiPadding inset) {
    // Stretch comes first because it lays the child over the whole parent; the anchors set
    // afterwards narrow that. Anchors {0, 0} and {0.5, 1} with an inset of 8 all round give the
    // left half less 8 on each side.
    af::Object* o = Stretch(engine, parent, name, inset);
    af::WidgetRect& r = af::EnsureWidgetRect(*o);
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    return o;
}

af::Label* Text(af::Object* o, const std::string& text, float size, af::UiAlign align, af::UiColor color) {
    auto* label = o->AddComponent<af::Label>(text);
    label->SetFontSize(size);
    label->align = align;
    label->color = color;
    return label;
}

af::ImageView* Image(af::Object* o, af::UiColor color) {
    auto* image = o->AddComponent<af::ImageView>();
    image->color = color;
    return image;
}

// The image pointer is not returned; a caller who wants a picture on the button looks up the
// ImageView on the same object.
af::ButtonWidget* MakeButton(af::Object* o, af::UiColor color) {
    Image(o, color);
    return o->AddComponent<af::ButtonWidget>();
}

af::Label* Caption(af::Engine& engine, af::Object* button, const std::string& text, float size, af::UiPadding inset) {
    return Text(Stretch(engine, button, "Text", inset), text, size);
}

af::ButtonWidget* Button(af::Engine& engine, af::Object* placed, const std::string& caption, float fontSize,
                         af::UiColor color) {
    af::ButtonWidget* button = MakeButton(placed, color);
    if (!caption.empty()) Caption(engine, placed, caption, fontSize);
    return button;
}

af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                         af::UiVec2 offset, af::UiVec2 size, const std::string& caption, float fontSize,
                         af::UiColor color) {
    return Button(engine, Pinned(engine, parent, name, anchor, offset, size), caption, fontSize, color);
}

// Unlike Button, the caption gets bestFit, so fontSize is a starting point that a long text can
// shrink from.
af::ButtonWidget* SizedButton(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size,
                              const std::string& caption, float fontSize, af::UiColor color) {
    af::Object* o = Sized(engine, parent, name, size);
    af::ButtonWidget* button = MakeButton(o, color);
    if (!caption.empty()) Caption(engine, o, caption, fontSize, CaptionMargin)->bestFit = true;
    return button;
}

af::HorizontalLayout* Row(af::Object* o, float spacing, af::UiAlign align) {
    auto* row = o->AddComponent<af::HorizontalLayout>();
    row->spacing = spacing;
    row->childAlignment = align;
    return row;
}

af::VerticalLayout* Column(af::Object* o, float spacing, af::UiAlign align) {
    auto* column = o->AddComponent<af::VerticalLayout>();
    column->spacing = spacing;
    column->childAlignment = align;
    return column;
}

namespace {

af::GridLayout* Cells(af::Object* o, af::UiVec2 cell, float gap, af::GridConstraint constraint, int count) {
    auto* grid = o->AddComponent<af::GridLayout>();
    grid->cellSize = cell;
    // The gap is sideways only: with cells 30 high, the second line of a grid starts 30 units
    // below the first.
    grid->spacing = {gap, 0};
    grid->constraint = constraint;
    grid->constraintCount = count;
    grid->childAlignment = af::UiAlign::Center;
    return grid;
}

} // namespace

// With one row fixed, the number of columns follows the children: five cells 40 wide with a gap of
// 3 take 212 units.
af::GridLayout* CellRow(af::Object* o, af::UiVec2 cell, float gap) {
    return Cells(o, cell, gap, af::GridConstraint::FixedRows, 1);
}

// Lines are added as children come: seven children in 3 columns make lines of 3, 3 and 1.
af::GridLayout* CellGrid(af::Object* o, af::UiVec2 cell, float gap, int columns) {
    return Cells(o, cell, gap, af::GridConstraint::FixedColumns, columns);
}

} // namespace canvas
