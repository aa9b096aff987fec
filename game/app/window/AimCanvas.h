#pragma once
// The canvas the window's battle aids draw on (the aim's marks, the sight, the pointers toward
// enemies, hit marks, the kill feed, the minimap), under the HUD's own canvas so its buttons and
// popups stay on top, sized as the HUD is (hud::MinScale: on a phone-sized window a canvas unit
// stays at least 0.75 pixels, so the smallest text, 15 units, is 11 pixels or more).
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

// A screen canvas like the HUD's (height kept, width free), sorted under it.
af::Object* MakeAimCanvas(af::Engine& engine);

class CanvasProjection {
public:
    CanvasProjection(const af::UiRoot& canvas, const af::CameraView& camera);
    // The canvas point of a world point; false (and the mirrored point) behind the camera.
    bool ToCanvas(const af::Vec3& world, af::UiVec2& out) const;

    // Where a world point is, kept at least `inset` units inside the canvas: its own canvas
    // point when it is in view there (true), else the point on that inset border in its
    // direction from the middle of the picture (behind the camera: the way to turn), with the
    // direction as degrees clockwise from up.
    bool OnScreenOrEdge(const af::Vec3& world, float inset, af::UiVec2& out, float& degrees) const;
    af::UiVec2 CanvasSize() const { return size; }

private:
    const af::UiRoot& canvas;
    const af::CameraView& camera;
    af::WorldToClip toClip;
    af::UiVec2 screen;
    af::UiVec2 size;
};

} // namespace app
