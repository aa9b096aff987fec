#include "game/app/window/HudSprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/ui/TouchSticks.h"

namespace app {
namespace {

// A disc (or a ring of the given inner share) with a soft edge, white on transparent, so the
// widget's colour tints it.
std::vector<std::uint8_t> Disc(int size, float inner) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
    const float c = (static_cast<float>(size) - 1) / 2, r = c;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c);
            float a = std::clamp(r - d, 0.0f, 1.0f);
            if (inner > 0) a *= std::clamp(d - inner * r, 0.0f, 1.0f);
            rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<std::uint8_t>(a * 255);
        }
    return rgba;
}

} // namespace

void RegisterHudSprites(af::Renderer& renderer) {
    constexpr int size = 128;
    renderer.RegisterSprite(af::TouchSticks::RingSprite, size, size, Disc(size, 0.86f));
    renderer.RegisterSprite(af::TouchSticks::KnobSprite, size, size, Disc(size, 0));
    renderer.RegisterSprite(HudRingSprite, 256, 256, Disc(256, 0.84f));
    renderer.RegisterSprite(HudDiscSprite, 256, 256, Disc(256, 0));
}

} // namespace app
