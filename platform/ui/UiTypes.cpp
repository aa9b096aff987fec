/*
 * Turns a colour name or a hex colour into a UiColor with channels from 0 to 1, and returns
 * nothing for other text.
 */
#include "UiTypes.h"

#include <array>
#include <utility>

namespace af {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<UiColor> ParseUiColor(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, UiColor>, 8> names{{
        {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.647f, 0, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
    }};
    // Names must match exactly in lower case, while hex digits may be in either case.
    for (auto& [name, colour] : names)
        if (text == name) return colour;

    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string_view hex = text.substr(1);
    if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
    std::array<int, 8> digits{};
    for (size_t i = 0; i < hex.size(); ++i) {
        digits[i] = HexDigit(hex[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // One digit over 15 equals that digit doubled over 255: "8" gives 8/15, the same as "88" with
    // 136/255.
    if (hex.size() == 3)
        return UiColor{digits[0] / 15.0f, digits[1] / 15.0f, digits[2] / 15.0f, 1.0f};
    // Joins two digits into one channel: "80" gives 128/255, about 0.502.
    auto byte = [&](int i) { return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f; };
    return UiColor{byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.0f};
}

} // namespace af
