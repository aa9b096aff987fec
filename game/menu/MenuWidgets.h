#pragma once
// The pieces the menu's screens are built from, in the battle HUD's colours: placed children,
// labels, plain and filled images, buttons with a caption, rows and columns. Sizes are canvas
// units of the menu's 1280x720 reference canvas, which keeps its height (wide phones get more
// width); rows and columns place the children, anchors place the panels.
#include <string>

#include "platform/ui/UiTypes.h"

namespace af {
class ButtonWidget;
class Engine;
class HorizontalLayout;
class ImageView;
class Label;
class Object;
class VerticalLayout;
}

namespace menu::widgets {

inline constexpr af::UiColor BackdropColor{0.07f, 0.09f, 0.07f, 1};
inline constexpr af::UiColor PanelColor{0.12f, 0.145f, 0.11f, 1};
inline constexpr af::UiColor CardColor{0.19f, 0.225f, 0.16f, 1};
inline constexpr af::UiColor ButtonColor{0.32f, 0.38f, 0.24f, 0.95f};
inline constexpr af::UiColor BuyColor{0.60f, 0.45f, 0.10f, 0.95f};
inline constexpr af::UiColor BattleColor{0.62f, 0.18f, 0.12f, 0.97f};
inline constexpr af::UiColor AccentColor{0.93f, 0.74f, 0.22f, 1};
inline constexpr af::UiColor DimTextColor{0.74f, 0.76f, 0.68f, 1};
inline constexpr af::UiColor BarBackColor{0.03f, 0.035f, 0.03f, 0.9f};
inline constexpr af::UiColor BarColor{0.36f, 0.74f, 0.30f, 1};

// The coin drawn beside gold figures (a disc in the windowed build).
inline constexpr const char* CoinSprite = "menu/coin";

// A child that fills its parent.
af::Object* Fill(af::Engine& engine, af::Object* parent, const std::string& name, af::UiPadding inset = {});
// A child of a fixed size (for rows and columns, which place it; alone it sits in the middle).
af::Object* Sized(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size);
// A child stretched between two anchor points of its parent, less `inset`.
af::Object* Span(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchorMin,
                 af::UiVec2 anchorMax, af::UiPadding inset = {});
// A child of a fixed size held at an anchor point of its parent (its pivot on that point, moved
// by `offset`): corner controls.
af::Object* Pinned(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                   af::UiVec2 offset, af::UiVec2 size);

af::Label* Text(af::Object* object, const std::string& text, float size, af::UiAlign align = af::UiAlign::Center,
                af::UiColor color = af::UiColor::White());
af::ImageView* Paint(af::Object* object, af::UiColor color);
// A button with an image and a caption child ("Text") that fills it.
af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size,
                         const std::string& caption, float fontSize = 28, af::UiColor color = ButtonColor);
af::HorizontalLayout* Row(af::Object* object, float spacing, af::UiAlign align = af::UiAlign::Center);
af::VerticalLayout* Column(af::Object* object, float spacing, af::UiAlign align = af::UiAlign::Top);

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
