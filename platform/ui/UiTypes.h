#pragma once
// Small value types of the widget toolkit. Rectangles are in pixels (or canvas units) from the
// top-left corner with y growing downwards, as windows and touch events report positions.
#include <cmath>
#include <optional>
#include <string_view>

namespace af {

struct UiVec2 {
    float x = 0, y = 0;
    constexpr bool operator==(const UiVec2&) const = default;
};

struct UiBox {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr float Right() const { return x + w; }
    constexpr float Bottom() const { return y + h; }
    // Edges on the left and top are inside, on the right and bottom outside, so two boxes that
    // touch never both take one point.
    constexpr bool Contains(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
    constexpr bool operator==(const UiBox&) const = default;
};

struct UiPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

struct UiColor {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr UiColor operator*(const UiColor& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr UiColor WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr bool operator==(const UiColor&) const = default;

    static constexpr UiColor White() { return {1, 1, 1, 1}; }
    static constexpr UiColor Black() { return {0, 0, 0, 1}; }
    static constexpr UiColor Red() { return {1, 0, 0, 1}; }
};

// "#rgb", "#rrggbb" or "#rrggbbaa", or one of a few colour names; nothing for anything else.
std::optional<UiColor> ParseUiColor(std::string_view text);

// Nine-way placement, used for text inside its rectangle and for children inside a layout.
enum class UiAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Where along each axis an alignment sits: 0 start, 0.5 middle, 1 end.
constexpr float HorizontalFraction(UiAlign a) {
    int column = static_cast<int>(a) % 3;
    return column * 0.5f;
}
constexpr float VerticalFraction(UiAlign a) {
    int row = static_cast<int>(a) / 3;
    return row * 0.5f;
}

inline bool IsFinite(float v) { return std::isfinite(v); }

} // namespace af
