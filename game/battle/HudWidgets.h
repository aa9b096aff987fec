#pragma once
// The small builders every game canvas is made of: a widget placed by an anchor or stretched
// over its parent, a label, a tinted image, a captioned button, a popup (a backdrop that takes
// every tap and a panel with a title), a line of text in a popup and a row of buttons. A popup's
// panel is a column laid out by the toolkit (VerticalLayout): its title, lines and rows stack in
// the order they are made, centred, and a row (GridLayout, one line) centres its buttons, so a
// button that is hidden leaves no hole. The battle HUD and the tutorial's HUD build their
// screens from these, so both look alike.
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace af {
class ButtonWidget;
class Engine;
class ImageView;
class Label;
class Object;
}

namespace hud {

inline constexpr af::UiVec2 TopLeft{0, 0}, Top{0.5f, 0}, TopRight{1, 0}, Center{0.5f, 0.5f}, BottomRight{1, 1},
    Bottom{0.5f, 1}, BottomLeft{0, 1};

// Screen pixels per canvas unit at the least (UiRoot::SetMinScale): on a phone-sized screen the
// canvas shrinks instead, so the smallest text the HUD uses (15 units) stays at 11 pixels or more.
inline constexpr float MinScale = 0.75f;
inline constexpr float SmallestText = 15;

inline constexpr af::UiColor PanelColor{0.09f, 0.11f, 0.09f, 0.94f};
inline constexpr af::UiColor ButtonColor{0.32f, 0.38f, 0.24f, 0.95f};
inline constexpr af::UiColor AccentColor{0.93f, 0.74f, 0.22f, 1};
inline constexpr af::UiColor HudBackColor{0.05f, 0.06f, 0.05f, 0.55f};

// A widget whose pivot sits on `anchor`, `offset` from it, `size` canvas units large.
af::Object* Place(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 anchor, af::UiVec2 offset,
                  af::UiVec2 size);
af::Object* Stretch(af::Engine& engine, af::Object* parent, const char* name, af::UiPadding inset = {});
af::Label* Text(af::Object* o, const std::string& text, float size, af::UiAlign align = af::UiAlign::Center);
af::ImageView* Image(af::Object* o, af::UiColor color);
// A tinted button with a caption (markup allowed); an empty caption leaves the text out.
af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 anchor,
                         af::UiVec2 offset, af::UiVec2 size, const std::string& caption, float fontSize = 26,
                         af::UiColor color = ButtonColor);

// A popup: a backdrop over the whole screen that takes every tap, and a panel in the middle with
// its title. It starts hidden.
struct Popup {
    af::Object* root = nullptr;
    af::Object* panel = nullptr;
};
Popup MakePopup(af::Engine& engine, af::Object* canvas, const char* name, const std::string& title, af::UiVec2 size);

// A line of text in a popup's column, as wide as the panel's inside, `height` units tall.
af::Label* PopupLine(af::Engine& engine, af::Object* panel, const char* name, const std::string& text, float fontSize,
                     float height);

// A row in a popup's column that centres what it holds: cells of `cell` units, `gap` apart.
af::Object* PopupRow(af::Engine& engine, af::Object* panel, const char* name, af::UiVec2 cell, float gap = 14);

inline constexpr af::UiVec2 RowButtonSize{180, 60};

// A row of buttons in a popup's column, left to right: (object name, caption) pairs.
std::vector<af::ButtonWidget*> ButtonRow(af::Engine& engine, af::Object* panel,
                                         const std::vector<std::pair<const char*, std::string>>& buttons);
// One more button at the end of a row made by ButtonRow (a button of another colour).
af::ButtonWidget* RowButton(af::Engine& engine, af::Object* row, const char* name, const std::string& caption,
                            af::UiColor color = ButtonColor);

} // namespace hud
