/*
 * Builds the HUD's popups: a hidden full-screen shade carries a panel, and the panel's column is
 * then filled from the top down. MakePopup has to come first, because PopupLine and PopupRow take
 * their width from the panel they are handed. ButtonRow makes one such row and fills it through
 * RowButton.
 */
#include "game/battle/HudWidgets.h"

#include "platform/engine/Engine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

namespace hud {

using namespace canvas;

namespace {

constexpr float PanelPadding = 24;

// The padding counts on both sides: a panel 500 units wide leaves 500 - 2 * 24 = 452. The width is
// read once, when a line or row is made.
float InnerWidth(af::Object* panel) { return af::EnsureWidgetRect(*panel).sizeDelta.x - 2 * PanelPadding; }

} // namespace

Popup MakePopup(af::Engine& engine, af::Object* canvas, const char* name, const std::string& title, af::UiVec2 size) {
    Popup popup;
    popup.root = Stretch(engine, canvas, name);
    popup.root->SetActive(false);  // before its parts, so nothing on it is enabled while hidden
    Image(popup.root, ShadeColor)->blocksPointer = true;
    popup.panel = Pinned(engine, popup.root, "Panel", Center, {0, 0}, size);
    Image(popup.panel, PopupColor);
    auto* column = Column(popup.panel, 18, af::UiAlign::Center);
    // The same padding that InnerWidth subtracts; the two must change together or the lines no
    // longer fit the column.
    column->padding = {PanelPadding, PanelPadding, PanelPadding, PanelPadding};
    PopupLine(engine, popup.panel, "Title", "<b>" + title + "</b>", 48, 64)->color = AccentColor;
    return popup;
}

af::Label* PopupLine(af::Engine& engine, af::Object* panel, const char* name, const std::string& text, float fontSize,
                     float height) {
    return Text(Pinned(engine, panel, name, Top, {0, 0}, {InnerWidth(panel), height}), text, fontSize);
}

af::Object* PopupRow(af::Engine& engine, af::Object* panel, const char* name, af::UiVec2 cell, float gap) {
    af::Object* row = Pinned(engine, panel, name, Top, {0, 0}, {InnerWidth(panel), cell.y});
    CellRow(row, cell, gap);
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
    // The result keeps the order of the pairs, so a caller can pick a button by its position.
    for (const auto& [name, caption] : buttons) out.push_back(RowButton(engine, row, name, caption));
    return out;
}

} // namespace hud
