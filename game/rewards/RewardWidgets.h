#pragma once
// The reward and promotion panels' own pieces, on the canvas builders (game/canvas, where the
// panels' rectangles are placed: canvas::Centred, the middle on the anchor offset) and in the
// game's palette: a label in the panels' warm text that shrinks to fit, a button with such a
// caption whose object carries the name of the operation it runs (scripts click it by that
// name), the modal panel and its backdrop, and the procedural pictures the panels draw with (a
// star, the wheel, its pointer), kept in the engine's picture store when the run has one.
#include <functional>
#include <string>
#include <vector>

#include "game/canvas/CanvasWidgets.h"

namespace Vex::Utils {

// A label shown as written (no markup) that shrinks to fit, down to half its size.
af::Label* AddLabel(af::Object* o, const std::string& text, float fontSize, af::UiAlign align = af::UiAlign::Center,
                    af::UiColor color = canvas::WarmTextColor);
// A button named after its operation, centred `offset` from `anchor`, with such a caption inside
// canvas::CaptionMargin; `run` is bound when given.
af::ButtonWidget* AddButton(af::Engine& engine, af::Object* parent, const std::string& operation,
                            const std::string& caption, af::UiVec2 anchor, af::UiVec2 offset, af::UiVec2 size,
                            std::function<void()> run = {}, af::UiColor color = canvas::ButtonColor);
// A full-size dark backdrop that keeps taps from the screen beneath.
af::ImageView* AddBackdrop(af::Object* o);
// A modal panel: a canvas of its own above the menu's (drawn and tapped first), with a backdrop.
af::Object* AddModalPanel(af::Engine& engine, af::Object* parent, const std::string& name, int sortOrder);

inline constexpr const char* StarPicture = "rewards/star";
inline constexpr const char* WheelPicture = "rewards/wheel";
inline constexpr const char* PointerPicture = "rewards/pointer";

// Draws the pictures into the run's picture store (nothing without one).
void PutStarPicture(af::Engine& engine);
void PutPointerPicture(af::Engine& engine);
// A disc of `counts.size()` sectors, sector i centred `anglePerItem` x i degrees clockwise from
// the top; losing sectors (0) dark.
void PutWheelPicture(af::Engine& engine, const std::vector<int>& counts, float anglePerItem);

} // namespace Vex::Utils
