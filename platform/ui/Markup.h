#pragma once
// The little markup that labels understand: <b>…</b> and <color=#rrggbb>…</color> (also
// #rgb, #rrggbbaa and a few names), nested. Anything else that looks like a tag — an unknown
// tag, a closing tag with nothing open, a colour that does not parse, a '<' with no '>' — stays
// in the text as written, so a typo shows up on screen instead of swallowing text. Tags left
// open at the end apply to the rest of the text. Text from outside (a player's name) goes in
// through EscapeMarkup: "&lt;", "&gt;" and "&amp;" show as '<', '>' and '&' and start no tag.
#include <string>
#include <string_view>
#include <vector>

#include "DrawList.h"

namespace af {

// Runs in order, without empty ones; neighbouring runs of the same style are merged.
std::vector<UiTextRun> ParseMarkup(std::string_view text, const UiColor& baseColor);

// `text` as markup that shows exactly `text`: '<', '>' and '&' become their escapes.
std::string EscapeMarkup(std::string_view text);

} // namespace af
