#include "game/app/window/AimCanvas.h"

#include <algorithm>
#include <cmath>

#include "game/battle/HudWidgets.h"
#include "game/combat/TargetPointer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/UiRoot.h"
#include "platform/visual/CameraView.h"

namespace app {

af::Object* MakeAimCanvas(af::Engine& engine) {
    af::Object* canvas = engine.CreateObject("AimHud");
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->scaleMode = af::CanvasScaleMode::MatchWidthOrHeight;
    root->SetMatch(1);
    root->SetMinScale(hud::MinScale);
    root->sortOrder = AimCanvasOrder;
    return canvas;
}

CanvasProjection::CanvasProjection(const af::UiRoot& c, const af::CameraView& view) : canvas(c), camera(view) {
    screen = canvas.ScreenSize();
    toClip = TargetPointer::Projection(camera, screen.x, screen.y);
    size = canvas.CanvasSizeFor(screen.x, screen.y);
}

bool CanvasProjection::ToCanvas(const af::Vec3& world, af::UiVec2& out) const {
    const af::ScreenPoint p = af::ProjectToScreen(world, toClip, screen.x, screen.y);
    out = canvas.ScreenToCanvas(p.x, p.y);
    return p.inFront;
}

} // namespace app

namespace app {

bool CanvasProjection::OnScreenOrEdge(const af::Vec3& world, float inset, af::UiVec2& out, float& degrees) const {
    const bool inFront = ToCanvas(world, out);
    if (inFront && out.x > inset && out.x < size.x - inset && out.y > inset && out.y < size.y - inset) {
        degrees = 0;
        return true;
    }
    // In front: the way from the middle of the picture as the camera sees it (x right, y down).
    // Behind: its bearing from the camera's, round the picture like a compass (right is right,
    // straight behind is the bottom), so enemies behind spread out by where they are.
    const af::Vec3 local = camera.GetObject().InverseTransformPoint(world);
    float dx = local.x, dy = -local.y;
    if (local.z <= 0) {
        const float bearing = std::atan2(local.x, local.z);
        dx = std::sin(bearing), dy = -std::cos(bearing);
    }
    float length = std::hypot(dx, dy);
    if (length < 1e-6f) dx = 0, dy = 1, length = 1;
    dx /= length, dy /= length;
    const af::UiVec2 centre{size.x / 2, size.y / 2};
    const float halfW = std::max(centre.x - inset, 1.0f), halfH = std::max(centre.y - inset, 1.0f);
    const float reach = std::min(std::fabs(dx) > 1e-6f ? halfW / std::fabs(dx) : 1e9f,
                                 std::fabs(dy) > 1e-6f ? halfH / std::fabs(dy) : 1e9f);
    out = {centre.x + dx * reach, centre.y + dy * reach};
    degrees = std::atan2(dx, -dy) * af::RadToDeg;
    return false;
}

} // namespace app
