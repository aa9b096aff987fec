#include "game/app/window/AimCanvas.h"

#include <algorithm>

#include "game/combat/TargetPointer.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"
#include "platform/visual/CameraView.h"

namespace app {

af::Object* MakeAimCanvas(af::Engine& engine) {
    af::Object* canvas = engine.CreateObject("AimHud");
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->scaleMode = af::CanvasScaleMode::MatchWidthOrHeight;
    root->SetMatch(1);
    root->sortOrder = AimCanvasOrder;
    return canvas;
}

void FitToScreen(af::UiRoot& canvas) {
    const af::UiVec2 screen = canvas.ScreenSize();
    if (!(screen.y > 0)) return;
    const float height = std::clamp(screen.y / MinScale, 240.0f, ReferenceHeight);
    const af::UiVec2 now = canvas.ReferenceResolution();
    if (now.y != height) canvas.SetReferenceResolution(now.x, height);
}

CanvasProjection::CanvasProjection(const af::UiRoot& c, const af::CameraView& camera) : canvas(c) {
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
