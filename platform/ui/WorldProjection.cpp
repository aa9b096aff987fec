/*
 * Projects a world point to screen pixels through the caller's clip transform.
 */
#include "WorldProjection.h"

#include <cmath>

namespace af {

ScreenPoint ProjectToScreen(const Vec3& world, const WorldToClip& toClip, float screenW,
                            float screenH) {
    ScreenPoint out;
    if (!toClip || !(screenW > 0) || !(screenH > 0)) return out;
    ClipPoint c = toClip(world);
    // A w near zero would blow up the divisions below.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.w) || std::fabs(c.w) < 1e-6f)
        return out;
    float ndcX = c.x / c.w;
    float ndcY = c.y / c.w;
    out.x = (ndcX + 1.0f) * 0.5f * screenW;
    // Clip y points up and screen y down, so ndcY 1 lands on 0.
    out.y = (1.0f - ndcY) * 0.5f * screenH;
    out.depth = c.w;
    out.inFront = c.w > 0;
    return out;
}

} // namespace af
