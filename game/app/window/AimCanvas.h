#pragma once
// The canvas the window's battle aids draw on (the aim's marks, the sight, the pointers toward
// enemies, hit marks, the kill feed, the minimap), under the HUD's own canvas so its buttons and
// popups stay on top, and the sizing every battle canvas shares in a window: a canvas unit never
// shrinks below MinScale pixels, so the smallest text the HUD uses (15 units) is 11 pixels or
// more on a phone-sized window, and the layout gets the room it needs.
//
// CanvasProjection places world points on a canvas through the camera the renderer draws with.
#include "platform/engine/Math.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/WorldProjection.h"

namespace af {
class CameraView;
class Engine;
class Object;
class UiRoot;
}

namespace app {

inline constexpr int AimCanvasOrder = -1;
inline constexpr float MinScale = 0.75f;  // screen pixels per canvas unit, at the least
inline constexpr float ReferenceHeight = 720;
inline constexpr float SmallestText = 15;  // canvas units: 11.25 px at the smallest scale

// A screen canvas like the HUD's (height kept, width free), sorted under it, with the sizing
// below applied each frame by whoever draws on it.
af::Object* MakeAimCanvas(af::Engine& engine);

// The reference height for the last drawn screen size: 720 units, or fewer on a screen so short
// that 720 would make a unit smaller than MinScale pixels.
void FitToScreen(af::UiRoot& canvas);

class CanvasProjection {
public:
    CanvasProjection(const af::UiRoot& canvas, const af::CameraView& camera);
    // The canvas point of a world point; false (and the mirrored point) behind the camera.
    bool ToCanvas(const af::Vec3& world, af::UiVec2& out) const;
    af::UiVec2 CanvasSize() const { return size; }

private:
    const af::UiRoot& canvas;
    af::WorldToClip toClip;
    af::UiVec2 screen;
    af::UiVec2 size;
};

} // namespace app
