/*
 * Holds a label's text and size and builds its styled runs afresh on each call to Runs, so a
 * changed text or colour shows in the next call.
 */
#include "Label.h"

#include "Markup.h"
#include "WidgetRect.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {

void Label::OnCreate() { EnsureWidgetRect(GetObject()); }

void Label::SetText(std::string value) { text = std::move(value); }

void Label::SetFontSize(float size) {
    if (!IsFinite(size) || size < 1) {
        Log::Error("label '" + GetObject().Name() + "': font size " + std::to_string(size) +
                   " refused (at least 1)");
        return;
    }
    fontSize = size;
}

std::vector<UiTextRun> Label::Runs() const {
    // With markup off, escapes stay as typed, because ParseMarkup is what decodes them.
    if (!markup) {
        if (text.empty()) return {};
        return {UiTextRun{text, false, color}};
    }
    return ParseMarkup(text, color);
}

} // namespace af
