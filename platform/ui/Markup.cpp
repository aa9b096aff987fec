/*
 * Turns label markup into styled runs in one pass from left to right. ParseMarkup looks for
 * complete tags, ApplyTag changes the current style when it knows the tag, and Append emits the
 * text gathered so far in the style that held before it. Text is unescaped in Append, after the
 * search for tags, which is why an escaped '<' cannot open one. EscapeMarkup is the inverse for
 * plain text.
 */
#include "Markup.h"

#include <optional>
#include <utility>
#include <string>

namespace af {

namespace {

struct Style {
    // A count rather than a flag, so closing an inner bold tag leaves the outer one in force.
    int boldDepth = 0;
    std::vector<UiColor> colours;  // innermost last
};

// Plain text with its escapes turned back into the characters they stand for.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            bool matched = false;
            for (auto [escape, character] : {std::pair<std::string_view, char>{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}})
                if (text.substr(i, escape.size()) == escape) {
                    out.push_back(character);
                    // The loop's own step skips the last character of the escape. Decoded
                    // characters are not looked at again, so an escaped ampersand followed by
                    // "lt;" does not turn into '<'.
                    i += escape.size() - 1;
                    matched = true;
                    break;
                }
            if (matched) continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

void Append(std::vector<UiTextRun>& runs, std::string_view raw, const Style& style,
            const UiColor& base) {
    if (raw.empty()) return;
    const std::string text = Unescape(raw);
    bool bold = style.boldDepth > 0;
    UiColor colour = style.colours.empty() ? base : style.colours.back();
    // Tags that cancel out, such as bold opened and closed around nothing, would otherwise split a
    // text into equal runs.
    if (!runs.empty() && runs.back().bold == bold && runs.back().color == colour) {
        runs.back().text.append(text);
        return;
    }
    runs.push_back({text, bold, colour});
}

// Applies the tag `tag` (the text between '<' and '>') to `style`; false when it is not ours.
bool ApplyTag(std::string_view tag, Style& style, const UiColor& base) {
    if (tag == "b") {
        ++style.boldDepth;
        return true;
    }
    if (tag == "/b") {
        // False keeps the stray tag in the text and the depth from going below zero.
        if (style.boldDepth == 0) return false;
        --style.boldDepth;
        return true;
    }
    if (tag == "/color") {
        if (style.colours.empty()) return false;
        style.colours.pop_back();
        return true;
    }
    constexpr std::string_view colourTag = "color=";
    if (tag.substr(0, colourTag.size()) == colourTag) {
        std::string_view value = tag.substr(colourTag.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::optional<UiColor> colour = ParseUiColor(value);
        if (!colour) return false;
        // The label's own alpha (and its fade) still applies to coloured words.
        UiColor c = *colour;
        // A colour with alpha 0.5 on a base with alpha 0.5 ends up at 0.25.
        c.a *= base.a;
        style.colours.push_back(c);
        return true;
    }
    return false;
}

} // namespace

std::vector<UiTextRun> ParseMarkup(std::string_view text, const UiColor& baseColor) {
    std::vector<UiTextRun> runs;
    Style style;
    size_t pending = 0;  // start of text not yet emitted
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        size_t close = text.find('>', i + 1);
        // `pending` still marks the unemitted text, so the final Append writes it out, the lone
        // '<' included.
        if (close == std::string_view::npos) break;
        // A '<' inside the candidate tag means the first one was plain text ("a < b <b>c").
        size_t nextOpen = text.find('<', i + 1);
        if (nextOpen < close) {
            i = nextOpen;
            continue;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        // Copied because ApplyTag changes `style`, while the text in front of the tag belongs to
        // the old one.
        Style before = style;
        if (ApplyTag(tag, style, baseColor)) {
            Append(runs, text.substr(pending, i - pending), before, baseColor);
            pending = close + 1;
        }
        // After an unknown tag `pending` stays put, so the tag goes out with the text around it.
        i = close + 1;
    }
    Append(runs, text.substr(pending), style, baseColor);
    return runs;
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out.push_back(c);
    }
    return out;
}

} // namespace af
