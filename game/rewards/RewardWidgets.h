#pragma once
// Small builders shared by the reward and promotion panels: a placed rectangle, a label, a
// button with a caption whose object carries the name of the operation it runs (scripts click
// it by that name), and the procedural pictures the panels draw with (a star, the wheel, its
// pointer), kept in the engine's picture store when the run has one.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace af {
class ButtonWidget;
class Engine;
class ImageView;
class Label;
class Object;
}

namespace Vex::Utils {

inline constexpr af::UiColor PanelColor{0.10f, 0.13f, 0.09f, 0.97f};
inline constexpr af::UiColor AccentColor{0.93f, 0.74f, 0.22f, 1};
inline constexpr af::UiColor ButtonColor{0.32f, 0.42f, 0.22f, 1};
inline constexpr af::UiColor TextColor{0.95f, 0.94f, 0.88f, 1};

// An object with a fixed rectangle: `size`, centred `offset` away from the `anchor` point of its
// parent (canvas units, y down).
af::Object* Place(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                  af::UiVec2 offset, af::UiVec2 size);
af::Label* AddLabel(af::Object* o, const std::string& text, float fontSize, af::UiAlign align = af::UiAlign::Center,
                    af::UiColor color = TextColor);
// A button named after its operation, with a centred caption; `run` is bound when given.
af::ButtonWidget* AddButton(af::Engine& engine, af::Object* parent, const std::string& operation,
                            const std::string& caption, af::UiVec2 anchor, af::UiVec2 offset, af::UiVec2 size,
                            std::function<void()> run = {}, af::UiColor color = ButtonColor);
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
