#pragma once
// A text label: the HUD's message line, reward figures, gold balances, health percentages.
// The game sets its text and colour; the renderer measures and draws it from the draw list.
#include <string>
#include <vector>

#include "DrawList.h"
#include "platform/engine/Component.h"

namespace af {

class Label : public Component {
public:
    Label() = default;
    explicit Label(std::string initialText) : text(std::move(initialText)) {}

    const std::string& Text() const { return text; }
    void SetText(std::string value);

    // Canvas units; at least 1 (a smaller or non-finite size is refused with a logged error).
    float FontSize() const { return fontSize; }
    void SetFontSize(float size);

    UiColor color = UiColor::White();
    UiAlign align = UiAlign::TopLeft;
    bool wrap = true;
    bool markup = true;  // parse <b> and <color>; off shows the text as written
    // Best fit lets the renderer shrink the text down to `minFontSize` to fit the rectangle.
    bool bestFit = false;
    float minFontSize = 10;

    // The text split into styled runs with `color` as the base colour.
    std::vector<UiTextRun> Runs() const;

protected:
    void OnCreate() override;

private:
    std::string text;
    float fontSize = 24;
};

} // namespace af
