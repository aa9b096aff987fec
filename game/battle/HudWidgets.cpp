#include "game/battle/HudWidgets.h"

#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WidgetRect.h"

namespace hud {

af::Object* Place(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 anchor, af::UiVec2 offset,
                  af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed(anchor, anchor, offset, size);
    return o;
}

af::Object* Stretch(af::Engine& engine, af::Object* parent, const char* name, af::UiPadding inset) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetStretch(inset);
    return o;
}

af::Label* Text(af::Object* o, const std::string& text, float size, af::UiAlign align) {
    auto* label = o->AddComponent<af::Label>(text);
    label->SetFontSize(size);
    label->align = align;
    return label;
}

af::ImageView* Image(af::Object* o, af::UiColor color) {
    auto* image = o->AddComponent<af::ImageView>();
    image->color = color;
    return image;
}

af::ButtonWidget* Button(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 anchor,
                         af::UiVec2 offset, af::UiVec2 size, const std::string& caption, float fontSize,
                         af::UiColor color) {
    af::Object* o = Place(engine, parent, name, anchor, offset, size);
    Image(o, color);
    auto* button = o->AddComponent<af::ButtonWidget>();
    if (!caption.empty()) Text(Stretch(engine, o, "Text"), caption, fontSize)->markup = true;
    return button;
}

Popup MakePopup(af::Engine& engine, af::Object* canvas, const char* name, const std::string& title, af::UiVec2 size) {
    Popup popup;
    popup.root = Stretch(engine, canvas, name);
    popup.root->SetActive(false);  // before its parts, so nothing on it is enabled while hidden
    auto* backdrop = Image(popup.root, {0, 0, 0, 0.6f});
    backdrop->blocksPointer = true;
    popup.panel = Place(engine, popup.root, "Panel", Center, {0, 0}, size);
    Image(popup.panel, PanelColor);
    Text(Place(engine, popup.panel, "Title", Top, {0, 24}, {size.x - 40, 64}), "<b>" + title + "</b>", 48)
        ->color = AccentColor;
    return popup;
}

std::vector<af::ButtonWidget*> ButtonRow(af::Engine& engine, af::Object* panel,
                                         const std::vector<std::pair<const char*, std::string>>& buttons, float y) {
    constexpr float width = 150, gap = 16;
    const float total = static_cast<float>(buttons.size()) * width + static_cast<float>(buttons.size() - 1) * gap;
    std::vector<af::ButtonWidget*> out;
    float x = -total / 2 + width / 2;
    for (const auto& [name, caption] : buttons) {
        out.push_back(Button(engine, panel, name, Bottom, {x, y}, {width, 64}, caption, 24));
        x += width + gap;
    }
    return out;
}

} // namespace hud
