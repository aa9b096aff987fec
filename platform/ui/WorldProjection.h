#pragma once
// Screen positions of world points, for markers that follow a tank and for canvases placed in
// the world. The caller supplies its camera as a function from a world point to clip
// coordinates (x and y in -1..1 with y up once divided by w; w is the distance in front of the
// camera, as a perspective projection gives it), so this layer needs no camera of its own.
#include <functional>

#include "platform/engine/Math.h"

namespace af {

struct ClipPoint {
    float x = 0, y = 0, z = 0, w = 1;
};
using WorldToClip = std::function<ClipPoint(const Vec3&)>;

struct ScreenPoint {
    float x = 0, y = 0;  // pixels from the top-left corner, y down
    float depth = 0;     // distance in front of the camera; negative behind it
    bool inFront = false;
    // The same point measured from the bottom-left corner, y up.
    float YFromBottom(float screenHeight) const { return screenHeight - y; }
};

// A point behind the camera comes back mirrored with inFront false, so a marker can tell.
// A missing function, a bad screen size or a degenerate projection give inFront false at 0,0.
ScreenPoint ProjectToScreen(const Vec3& world, const WorldToClip& toClip, float screenW,
                            float screenH);

} // namespace af
