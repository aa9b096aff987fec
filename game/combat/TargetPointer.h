#pragma once
// The detection marker: a HUD image kept over a tank's position on the screen while it has a
// target. The player's Detecter sets and clears the target.
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/ui/WorldProjection.h"

namespace af {
class CameraView;
class Object;
}

class TargetPointer : public af::Component {
public:
    af::Handle<af::Object> target;  // none: idle
    af::CameraView* cam = nullptr;

    // Where the target was last projected: pixels from the bottom-left corner, depth in front of
    // the camera.
    af::Vec3 screenPosition;

    // The camera's projection for a screen of that size (the renderer draws with the same).
    static af::WorldToClip Projection(const af::CameraView& camera, float screenW, float screenH);

protected:
    void OnFirstFrame() override;
    void OnAfterFrame() override;
};
