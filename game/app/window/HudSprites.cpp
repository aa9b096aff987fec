/*
 * Builds the HUD's and touch sticks' pictures from formulas, so no image files are read.
 * RegisterHudSprites walks a table of keys and sizes and hands the renderer the pixels
 * HudSpritePixels makes for each. Most shapes are a yes-or-no test of a point, which Cover samples
 * into alpha; the vignette computes its alpha directly. Colour stays white in every pixel and the
 * shape lives in alpha alone. Nothing is kept between calls.
 */
#include "game/app/window/HudSprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/render/Renderer.h"
#include "platform/ui/TouchSticks.h"

namespace app {
namespace {

// A white picture whose alpha is the share of each pixel that `inside` covers (4 x 4 samples a
// pixel, so the edges are smooth). Coordinates are -1..1 across, y down.
std::vector<std::uint8_t> Cover(int size, const std::function<bool(float x, float y)>& inside) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
    constexpr int n = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel. With size 64 the first
                    // one is 0.125 / 64 * 2 - 1 = -0.996, so none falls exactly on the picture's
                    // border.
                    const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / n) / size * 2 - 1;
                    const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / n) / size * 2 - 1;
                    covered += inside(u, v) ? 1 : 0;
                }
            // 8 of 16 samples inside give 8 * 255 / 16 = 127; all 16 give exactly 255.
            rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<std::uint8_t>(covered * 255 / (n * n));
        }
    return rgba;
}

// Distance from (x, y) to the segment a-b.
float ToSegment(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // The clamp keeps the nearest point between the two ends, which rounds them off. a and b must
    // differ, or this divides by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// The point is inside when it lies on the same side of all three edges. Both signs are accepted,
// so the corners may run either way round; points on an edge count as inside.
bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    auto side = [&](float px, float py, float qx, float qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const float a = side(ax, ay, bx, by), b = side(bx, by, cx, cy), c = side(cx, cy, ax, ay);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

} // namespace

std::vector<std::uint8_t> HudSpritePixels(const char* key, int size) {
    // A string_view makes the comparisons below go by text; two const char* would compare
    // addresses.
    const std::string_view k = key;
    if (k == HudRingSprite) return Cover(size, [](float x, float y) {
        const float r = std::hypot(x, y);
        return r <= 1 && r >= 0.84f;
    });
    if (k == HudDiscSprite) return Cover(size, [](float x, float y) { return std::hypot(x, y) <= 1; });
    if (k == af::TouchSticks::RingSprite) return Cover(size, [](float x, float y) {
        const float r = std::hypot(x, y);
        return r <= 1 && r >= 0.86f;
    });
    if (k == af::TouchSticks::KnobSprite) return Cover(size, [](float x, float y) { return std::hypot(x, y) <= 1; });
    if (k == HudArrowSprite) return Cover(size, [](float x, float y) {
        // A head with a notch in its back, so it reads as an arrow and not a triangle.
        return InTriangle(x, y, 0, -0.95f, 0.8f, 0.8f, -0.8f, 0.8f) && !InTriangle(x, y, 0, 0.35f, 0.5f, 0.85f, -0.5f, 0.85f);
    });
    if (k == HudCrossSprite) return Cover(size, [](float x, float y) {
        const float r = std::hypot(x, y);
        // The nearer diagonal counts: (0.5, 0.4) is 0.07 from one of them, so it is on an arm.
        const bool arm = std::min(ToSegment(x, y, -0.9f, -0.9f, 0.9f, 0.9f), ToSegment(x, y, -0.9f, 0.9f, 0.9f, -0.9f)) < 0.13f;
        return arm && r > 0.32f;  // open in the middle, over the spot that was hit
    });
    if (k == HudSightSprite) return Cover(size, [](float x, float y) { return std::hypot(x, y) > 0.98f; });
    if (k == HudBracketSprite) return Cover(size, [](float x, float y) {
        const float ax = std::fabs(x), ay = std::fabs(y);
        // fabs folds the four corners into one. (0.9, 0.6) is painted, (0.9, 0.3) falls in the gap
        // between brackets, and (0.6, 0.6) is in the open middle.
        const bool corner = ax > 0.45f && ay > 0.45f;
        return corner && ax <= 0.97f && ay <= 0.97f && (ax >= 0.85f || ay >= 0.85f);
    });
    if (k == HudVignetteSprite) {
        // Alpha rising smoothly from the middle to the corners; no coverage to sample.
        std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / size * 2 - 1, v = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
                // Clear up to radius 0.6 and full from 1.4, just short of the corner at 1.414. The
                // middle of a side, at about 1, gets t = 0.5 and alpha 127.
                const float t = std::clamp((std::hypot(u, v) - 0.6f) / 0.8f, 0.0f, 1.0f);
                rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<std::uint8_t>(255 * t * t * (3 - 2 * t));
            }
        return rgba;
    }
    // An unknown key yields an empty buffer, not size * size * 4 bytes, so each key in
    // RegisterHudSprites' table needs a branch above.
    return {};
}

void RegisterHudSprites(af::Renderer& renderer) {
    struct Sprite {
        const char* key;
        int size;
    };
    const Sprite sprites[] = {
        {af::TouchSticks::RingSprite, 128}, {af::TouchSticks::KnobSprite, 128}, {HudRingSprite, 256},
        {HudDiscSprite, 256},  {HudArrowSprite, 64}, {HudCrossSprite, 64}, {HudSightSprite, 256},
        {HudBracketSprite, 64}, {HudVignetteSprite, 128},
    };
    for (const Sprite& s : sprites) renderer.RegisterSprite(s.key, s.size, s.size, HudSpritePixels(s.key, s.size));
}

} // namespace app
