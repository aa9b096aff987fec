/*
 * Projects the target's world position through the camera once per frame and moves this HUD object
 * to the matching canvas point. The camera is looked up on the first frame unless one was already
 * set, and without a camera or a target nothing is updated.
 */
#include "game/combat/TargetPointer.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"

af::WorldToClip TargetPointer::Projection(const af::CameraView& camera, float screenW, float screenH) {
    const float aspect = screenH > 0 ? screenW / screenH : 1.0f;
    // A field of view of 60 degrees gives 1 / tan(30) = 1.732, so a point at the view's upper edge
    // gets a y equal to its depth.
    const float focal = 1.0f / std::tan(camera.fieldOfView * af::DegToRad * 0.5f);
    // The returned function reads the camera's pose at each call, so the camera object must
    // outlive it; aspect and focal length stay as computed here.
    const af::Object* eye = &camera.GetObject();
    return [eye, aspect, focal](const af::Vec3& world) {
        const af::Vec3 local = eye->InverseTransformPoint(world);
        return af::ClipPoint{local.x * focal / aspect, local.y * focal, local.z, local.z};
    };
}

void TargetPointer::OnFirstFrame() {
    if (!cam) cam = GetEngine().FindFirst<af::CameraView>();
}

void TargetPointer::OnAfterFrame() {
    // After-frame: the camera has already followed its tank in this frame.
    af::Object* marked = target.Get();
    if (!marked || !cam) return;
    af::UiRoot* canvas = GetObject().GetComponentInParent<af::UiRoot>();
    // Without a canvas a 1280 x 720 screen is assumed, so screenPosition is still filled in.
    const af::UiVec2 screen = canvas ? canvas->ScreenSize() : af::UiVec2{1280, 720};
    const af::ScreenPoint p =
        af::ProjectToScreen(marked->Position(), Projection(*cam, screen.x, screen.y), screen.x, screen.y);
    screenPosition = af::Vec3{p.x, p.YFromBottom(screen.y), p.depth};
    if (!canvas) return;
    // The marker hangs from the canvas's top-left corner so its position is the canvas point.
    af::WidgetRect& rect = af::EnsureWidgetRect(GetObject());
    rect.anchorMin = rect.anchorMax = af::UiVec2{0, 0};
    rect.position = canvas->ScreenToCanvas(p.x, p.y);
}
