#pragma once
// Keys typed by designers (tank names, map keys) are compared after trimming white space at
// both ends; the comparison itself stays exact and case-sensitive.
#include <string_view>

inline std::string_view TrimText(std::string_view text) {
    constexpr std::string_view space = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}
