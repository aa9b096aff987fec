#pragma once
// The battle HUD's own pieces, on the canvas builders (game/canvas): a popup (a backdrop that
// takes every tap and a panel with a title), a line of text in a popup and a row of buttons,
// and the HUD's smallest scale. A popup's panel is a column laid out by the toolkit
// (VerticalLayout): its title, lines and rows stack in the order they are made, centred, and a
// row (a one-line grid) centres its buttons, so a button that is hidden leaves no hole. The
// battle HUD, the tutorial's HUD and the multiplayer round build their popups from these, so
// they look alike.
#include <string>
#include <utility>
#include <vector>

#include "game/canvas/CanvasWidgets.h"

namespace hud {

// Screen pixels per canvas unit at the least (UiRoot::SetMinScale): on a phone-sized screen the
// canvas shrinks instead, so the smallest text the HUD uses (15 units) stays at 11 pixels or more.
inline constexpr float MinScale = 0.75f;
inline constexpr float SmallestText = 15;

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
                            af::UiColor color = canvas::ButtonColor);

} // namespace hud
