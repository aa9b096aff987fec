#include "game/battle/HudWidgets.h"

#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

namespace hud {

af::Object* Place(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 anchor, af::UiVec2 offset,
                  af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed(anchor, anchor, offset, size);
    return o;
}

af::Object* Stretch(af::Engine& engine, af::Object* parent, const char* name, af::UiPadding inset) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetStretch(inset);
    return o;
}

af::Label* Text(af::Object* o, const std::string& text, float size, af::UiAlign align) {
    auto* label = o->AddComponent<af::Label>(text);
    label->SetFontSize(size);
    label->align = align;
    return label;
}

af::ImageView* Image(af::Object* o, af::UiColor color) {
    auto* image = o->AddComponent<af::ImageView>();
    image->color = color;
    return image;
}

af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 anchor,
                         af::UiVec2 offset, af::UiVec2 size, const std::string& caption, float fontSize,
                         af::UiColor color) {
    af::Object* o = Place(engine, parent, name, anchor, offset, size);
    Image(o, color);
    auto* button = o->AddComponent<af::ButtonWidget>();
    if (!caption.empty()) Text(Stretch(engine, o, "Text"), caption, fontSize)->markup = true;
    return button;
}

namespace {

constexpr float PanelPadding = 24;

float InnerWidth(af::Object* panel) { return af::EnsureWidgetRect(*panel).sizeDelta.x - 2 * PanelPadding; }

} // namespace

Popup MakePopup(af::Engine& engine, af::Object* canvas, const char* name, const std::string& title, af::UiVec2 size) {
    Popup popup;
    popup.root = Stretch(engine, canvas, name);
    popup.root->SetActive(false);  // before its parts, so nothing on it is enabled while hidden
    auto* backdrop = Image(popup.root, {0, 0, 0, 0.6f});
    backdrop->blocksPointer = true;
    popup.panel = Place(engine, popup.root, "Panel", Center, {0, 0}, size);
    Image(popup.panel, PanelColor);
    auto* column = popup.panel->AddComponent<af::VerticalLayout>();
    column->padding = {PanelPadding, PanelPadding, PanelPadding, PanelPadding};
    column->spacing = 18;
    column->childAlignment = af::UiAlign::Center;
    PopupLine(engine, popup.panel, "Title", "<b>" + title + "</b>", 48, 64)->color = AccentColor;
    return popup;
}

af::Label* PopupLine(af::Engine& engine, af::Object* panel, const char* name, const std::string& text, float fontSize,
                     float height) {
    af::Object* o = Place(engine, panel, name, Top, {0, 0}, {InnerWidth(panel), height});
    af::Label* label = Text(o, text, fontSize);
    label->markup = true;
    return label;
}

af::Object* PopupRow(af::Engine& engine, af::Object* panel, const char* name, af::UiVec2 cell, float gap) {
    af::Object* row = Place(engine, panel, name, Top, {0, 0}, {InnerWidth(panel), cell.y});
    auto* grid = row->AddComponent<af::GridLayout>();
    grid->cellSize = cell;
    grid->spacing = {gap, 0};
    grid->constraint = af::GridConstraint::FixedRows;
    grid->constraintCount = 1;
    grid->childAlignment = af::UiAlign::Center;
    return row;
}

af::ButtonWidget* RowButton(af::Engine& engine, af::Object* row, const char* name, const std::string& caption,
                            af::UiColor color) {
    return Button(engine, row, name, Center, {0, 0}, RowButtonSize, caption, 22, color);
}

std::vector<af::ButtonWidget*> ButtonRow(af::Engine& engine, af::Object* panel,
                                         const std::vector<std::pair<const char*, std::string>>& buttons) {
    af::Object* row = PopupRow(engine, panel, "Buttons", RowButtonSize);
    std::vector<af::ButtonWidget*> out;
    for (const auto& [name, caption] : buttons) out.push_back(RowButton(engine, row, name, caption));
    return out;
}

} // namespace hud
