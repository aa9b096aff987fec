#include "game/combat/IngameTankInfo.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void IngameTankInfo::OnCreate() {
    ColorRange = {{{1.0f, 0.7f}, {0.69f, 0.35f}, {0.34f, 0.0f}}};
    GetObject().localScale = af::Vec3::One();
    if (indicator) indicator->color = BandColor(0);
}

void IngameTankInfo::OnFirstFrame() {
    // A template sets its image after adding this component; colour it now unless the tank
    // has already written its armour.
    if (indicator && !valueShown) indicator->color = BandColor(0);
}

void IngameTankInfo::Value(float value) {
    _value = value;
    valueShown = true;
    // A bar without a maximum (not yet set up) reads as empty rather than dividing by zero.
    const float share = _maxValue != 0 ? value / _maxValue : 0.0f;
    const float fill = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    if (indicator) {
        indicator->SetFillAmount(fill);
        indicator->color = GetColor(std::isfinite(share) ? share : 0.0f);
    }
    if (valueLabel) valueLabel->SetText(std::to_string(static_cast<int>(fill * 100)));
}

af::UiColor IngameTankInfo::GetColor(float hpValue) const {
    for (size_t r = 0; r < ColorRange.size(); ++r)
        if (ColorRange[r][1] <= hpValue && hpValue <= ColorRange[r][0]) return BandColor(r);
    return BandColor(0);
}

af::UiColor IngameTankInfo::BandColor(size_t band) const {
    // Fewer than three colours is a template error; show white rather than read past the end.
    return band < sliderColor.size() ? sliderColor[band] : af::UiColor::White();
}
