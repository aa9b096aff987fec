/*
 * Builds the menu's small composite widgets from the canvas builders and returns pointers to the
 * parts whose content changes later. StatRow places a Bar between a caption and an optional
 * figure, while GoldFigure pairs a coin with a label. The pieces are sized by arithmetic from the
 * size passed in, so a row's parts and gaps add up to its width.
 */
#include "game/menu/MenuWidgets.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace menu::widgets {

using namespace canvas;

af::ImageView* Bar(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size) {
    af::Object* back = Sized(engine, parent, name + "Back", size);
    Image(back, BarBackColor);
    auto* fill = Image(Stretch(engine, back, name, {2, 2, 2, 2}), BarColor);
    fill->fillMethod = af::FillMethod::Horizontal;
    fill->fillOrigin = af::FillOrigin::Left;
    return fill;
}

StatRowParts StatRow(af::Engine& engine, af::Object* parent, const std::string& barName, const char* caption,
                     af::UiVec2 size, float captionWidth, float fontSize, float valueWidth) {
    af::Object* row = Sized(engine, parent, barName + "Row", size);
    Row(row, 12, af::UiAlign::Left);
    Text(Sized(engine, row, "Caption", {captionWidth, size.y}), caption, fontSize, af::UiAlign::Left, DimTextColor);
    // Two children have one gap of 12 and three have two. A 540 wide row with a 120 caption and an
    // 80 figure leaves 540 - 120 - 80 - 24 = 316 for the bar.
    const float gaps = valueWidth > 0 ? 24 : 12;
    StatRowParts parts;
    parts.bar = Bar(engine, row, barName, {size.x - captionWidth - valueWidth - gaps, size.y * 0.55f});
    if (valueWidth > 0) {
        parts.value = Text(Sized(engine, row, barName + "Value", {valueWidth, size.y}), "", fontSize, af::UiAlign::Right);
        parts.value->markup = false;
    }
    // Without a figure, `value` stays null.
    return parts;
}

af::Label* GoldFigure(af::Engine& engine, af::Object* parent, const std::string& labelName, af::UiVec2 size,
                      float fontSize) {
    af::Object* figure = Sized(engine, parent, labelName + "Figure", size);
    Row(figure, 8, af::UiAlign::Center);
    auto* coin = Image(Sized(engine, figure, "Coin", {size.y * 0.6f, size.y * 0.6f}), AccentColor);
    coin->sprite = CoinSprite;
    // The label gets what the coin and the gap leave: at 240x56 that is 240 - 33.6 - 8 = 198.4.
    auto* label = Text(Sized(engine, figure, labelName, {size.x - size.y * 0.6f - 8, size.y}), "0", fontSize,
                       af::UiAlign::Left, AccentColor);
    label->markup = false;
    return label;
}

} // namespace menu::widgets
