#include "game/combat/ArmorIndicator.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/ui/ImageView.h"
#include "platform/visual/CameraView.h"

void ArmorIndicator::Value(float value) {
    if (indicator) {
        // Without a maximum the bar is empty instead of a refused non-finite fill.
        const float share = _maxValue != 0 ? value / _maxValue : 0.0f;
        indicator->SetFillAmount(std::isfinite(share) ? share : 0.0f);
    }
    _value = value;
}

void ArmorIndicator::OnFirstFrame() {
    af::Object& self = GetObject();
    self.localScale = af::Vec3::One();
    self.localPosition = af::Vec3{0, 3, 0};
    if (auto* camera = GetEngine().FindFirst<af::CameraView>()) target.Reset(&camera->GetObject());
}

void ArmorIndicator::OnAfterFrame() {
    // After the camera has followed its tank this frame, so the bar faces where it now stands.
    if (af::Object* t = target.Get()) GetObject().LookAt(t->Position());
}
