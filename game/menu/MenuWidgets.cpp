#include "game/menu/MenuWidgets.h"

#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

namespace menu::widgets {

af::Object* Fill(af::Engine& engine, af::Object* parent, const std::string& name, af::UiPadding inset) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetStretch(inset);
    return o;
}

af::Object* Sized(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    return o;
}

af::Object* Span(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchorMin,
                 af::UiVec2 anchorMax, af::UiPadding inset) {
    af::Object* o = engine.CreateObject(name, parent);
    af::WidgetRect& r = af::EnsureWidgetRect(*o);
    r.SetStretch(inset);
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    return o;
}

af::Object* Pinned(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                   af::UiVec2 offset, af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed(anchor, anchor, offset, size);
    return o;
}

af::Label* Text(af::Object* object, const std::string& text, float size, af::UiAlign align, af::UiColor color) {
    auto* label = object->AddComponent<af::Label>(text);
    label->SetFontSize(size);
    label->align = align;
    label->color = color;
    return label;
}

af::ImageView* Paint(af::Object* object, af::UiColor color) {
    auto* image = object->AddComponent<af::ImageView>();
    image->color = color;
    return image;
}

af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size,
                         const std::string& caption, float fontSize, af::UiColor color) {
    af::Object* o = Sized(engine, parent, name, size);
    Paint(o, color);
    auto* button = o->AddComponent<af::ButtonWidget>();
    if (!caption.empty()) Text(Fill(engine, o, "Text", {8, 8, 4, 4}), caption, fontSize)->bestFit = true;
    return button;
}

af::HorizontalLayout* Row(af::Object* object, float spacing, af::UiAlign align) {
    auto* row = object->AddComponent<af::HorizontalLayout>();
    row->spacing = spacing;
    row->childAlignment = align;
    return row;
}

af::VerticalLayout* Column(af::Object* object, float spacing, af::UiAlign align) {
    auto* column = object->AddComponent<af::VerticalLayout>();
    column->spacing = spacing;
    column->childAlignment = align;
    return column;
}

af::ImageView* Bar(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 size) {
    af::Object* back = Sized(engine, parent, name + "Back", size);
    Paint(back, BarBackColor);
    auto* fill = Paint(Fill(engine, back, name, {2, 2, 2, 2}), BarColor);
    fill->fillMethod = af::FillMethod::Horizontal;
    fill->fillOrigin = af::FillOrigin::Left;
    return fill;
}

StatRowParts StatRow(af::Engine& engine, af::Object* parent, const std::string& barName, const char* caption,
                     af::UiVec2 size, float captionWidth, float fontSize, float valueWidth) {
    af::Object* row = Sized(engine, parent, barName + "Row", size);
    Row(row, 12, af::UiAlign::Left);
    Text(Sized(engine, row, "Caption", {captionWidth, size.y}), caption, fontSize, af::UiAlign::Left, DimTextColor);
    const float gaps = valueWidth > 0 ? 24 : 12;
    StatRowParts parts;
    parts.bar = Bar(engine, row, barName, {size.x - captionWidth - valueWidth - gaps, size.y * 0.55f});
    if (valueWidth > 0) {
        parts.value = Text(Sized(engine, row, barName + "Value", {valueWidth, size.y}), "", fontSize, af::UiAlign::Right);
        parts.value->markup = false;
    }
    return parts;
}

af::Label* GoldFigure(af::Engine& engine, af::Object* parent, const std::string& labelName, af::UiVec2 size,
                      float fontSize) {
    af::Object* figure = Sized(engine, parent, labelName + "Figure", size);
    Row(figure, 8, af::UiAlign::Center);
    auto* coin = Paint(Sized(engine, figure, "Coin", {size.y * 0.6f, size.y * 0.6f}), AccentColor);
    coin->sprite = CoinSprite;
    auto* label = Text(Sized(engine, figure, labelName, {size.x - size.y * 0.6f - 8, size.y}), "0", fontSize,
                       af::UiAlign::Left, AccentColor);
    label->markup = false;
    return label;
}

} // namespace menu::widgets
