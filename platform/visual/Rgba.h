#pragma once
// A colour with straight (not premultiplied) alpha, components in [0, 1].
#include <cstdint>

namespace af {

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Rgba() = default;
    constexpr Rgba(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // From 0..255 sRGB-looking bytes, the way artists write colours down.
    static constexpr Rgba Bytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    constexpr Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Rgba Scaled(float s) const { return {r * s, g * s, b * s, a}; }
    constexpr bool operator==(const Rgba&) const = default;
};

constexpr Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace af
