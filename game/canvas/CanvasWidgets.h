#pragma once
// The basic builders of every game canvas: a widget placed by an anchor of its parent (its pivot
// on that anchor, or its middle there), stretched over its parent or between two anchors, a
// label, a tinted image, a button with a caption, and the row, column and grid layouts. The
// battle HUD and its popups (game/battle/HudWidgets), the tutorial's HUD, the multiplayer round,
// the window's HUD pieces, the menu's screens (game/menu/MenuWidgets) and the reward and
// promotion panels (game/rewards/RewardWidgets) are built from these; each of those keeps only
// its own pieces on top. Sizes and offsets are canvas units, y down.
#include <string>

#include "platform/ui/UiTypes.h"
#include "game/canvas/Palette.h"

namespace af {
class ButtonWidget;
class Engine;
class GridLayout;
class HorizontalLayout;
class ImageView;
class Label;
class Object;
class VerticalLayout;
}

namespace canvas {

inline constexpr af::UiVec2 TopLeft{0, 0}, Top{0.5f, 0}, TopRight{1, 0}, Left{0, 0.5f}, Center{0.5f, 0.5f},
    Right{1, 0.5f}, BottomLeft{0, 1}, Bottom{0.5f, 1}, BottomRight{1, 1};

// A child of `size` whose `pivot` (a fraction of its own rectangle) sits `offset` from the
// `anchor` point of its parent.
af::Object* Placed(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                   af::UiVec2 pivot, af::UiVec2 offset, af::UiVec2 size);
// Pivot on the anchor: a child pinned at the top right keeps its own top-right corner there
// (the HUD's controls, the menu's corner buttons).
af::Object* Pinned(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                   af::UiVec2 offset, af::UiVec2 size);
// Pivot in the middle: the child is centred `offset` from the anchor (the reward panels).
af::Object* Centred(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                    af::UiVec2 offset, af::UiVec2 size);
// A child of a fixed size in the middle of its parent: the form rows and columns place.
af::Object* Sized(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size);
// A child over the whole of its parent, less `inset`.
af::Object* Stretch(af::Engine& engine, af::Object* parent, const std::string& name, af::UiPadding inset = {});
// A child stretched between two anchor points of its parent, less `inset`.
af::Object* Span(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchorMin,
                 af::UiVec2 anchorMax, af::UiPadding inset = {});

// A label on `o` (markup on, as labels start).
af::Label* Text(af::Object* o, const std::string& text, float size, af::UiAlign align = af::UiAlign::Center,
                af::UiColor color = af::UiColor::White());
// A plain rectangle (or, with a sprite set afterwards, a picture) tinted `color`.
af::ImageView* Image(af::Object* o, af::UiColor color);

// Makes a placed object a button: its tinted image and the button on it.
af::ButtonWidget* MakeButton(af::Object* o, af::UiColor color = ButtonColor);
// A button's caption: a child "Text" over the button less `inset`.
af::Label* Caption(af::Engine& engine, af::Object* button, const std::string& text, float size,
                   af::UiPadding inset = {});
// The margin of a caption that shrinks to fit its button.
inline constexpr af::UiPadding CaptionMargin{8, 8, 4, 4};

// A placed object made a button whose caption fills it at its size (the HUD's); an empty caption
// leaves the text out.
af::ButtonWidget* Button(af::Engine& engine, af::Object* placed, const std::string& caption, float fontSize = 26,
                         af::UiColor color = ButtonColor);
// The same pinned at an anchor (pivot on it).
af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                         af::UiVec2 offset, af::UiVec2 size, const std::string& caption, float fontSize = 26,
                         af::UiColor color = ButtonColor);
// A button of a fixed size for a row or column to place, its caption shrinking to fit within
// CaptionMargin (the menu's); an empty caption leaves the text out.
af::ButtonWidget* SizedButton(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size,
                              const std::string& caption, float fontSize = 28, af::UiColor color = ButtonColor);

// Layouts on `o`: its children side by side, stacked, or in cells.
af::HorizontalLayout* Row(af::Object* o, float spacing, af::UiAlign align = af::UiAlign::Center);
af::VerticalLayout* Column(af::Object* o, float spacing, af::UiAlign align = af::UiAlign::Top);
// Cells of `cell` units, `gap` apart, in one line that centres them (a hidden child leaves no
// hole), or in lines of `columns` cells.
af::GridLayout* CellRow(af::Object* o, af::UiVec2 cell, float gap);
af::GridLayout* CellGrid(af::Object* o, af::UiVec2 cell, float gap, int columns);

} // namespace canvas
