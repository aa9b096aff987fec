#pragma once
// The menu's own pieces, on the canvas builders (game/canvas) and in the game's palette: a
// characteristic bar, a row of a characteristic's name and its bar, and a gold figure with its
// coin. Sizes are canvas units of the menu's 1280x720 reference canvas, which keeps its height
// (wide phones get more width); rows and columns place the children, anchors place the panels.
#include <string>

#include "game/canvas/CanvasWidgets.h"

namespace menu::widgets {

// The coin drawn beside gold figures (a disc in the windowed build).
inline constexpr const char* CoinSprite = "menu/coin";

// A characteristic bar: a dark back of `size` with the filled image, named `name`, inside it.
af::ImageView* Bar(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size);
// A row of a characteristic's name and its bar, and with `valueWidth` > 0 a figure after it
// (named `barName` + "Value").
struct StatRowParts {
    af::ImageView* bar = nullptr;
    af::Label* value = nullptr;
};
StatRowParts StatRow(af::Engine& engine, af::Object* parent, const std::string& barName, const char* caption,
                     af::UiVec2 size, float captionWidth, float fontSize, float valueWidth = 0);
// A coin and a figure side by side; returns the figure's label.
af::Label* GoldFigure(af::Engine& engine, af::Object* parent, const std::string& labelName, af::UiVec2 size,
                      float fontSize);

} // namespace menu::widgets
