/*
 * Keeps a value within a range and maps it to and from a fraction of the slider's length. Every
 * change of value goes through Store, which rounds, clamps and updates the fill image; SetValue
 * adds the handlers on top when Store reports a change. ValueAt turns a screen point into a value
 * but does not set it.
 */
#include "Slider.h"

#include <cmath>

#include "ButtonWidget.h"
#include "WidgetRect.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

namespace af {

void Slider::OnCreate() { EnsureWidgetRect(GetObject()); }

bool Slider::SetRange(float min, float max) {
    if (!IsFinite(min) || !IsFinite(max) || min > max) {
        Log::Error("slider '" + GetObject().Name() + "': range " + std::to_string(min) + ".." +
                   std::to_string(max) + " refused");
        return false;
    }
    minValue = min;
    maxValue = max;
    // Brings the old value into the new range; the fill is refreshed even if the value stays the
    // same, since its fraction may have moved.
    SetValue(value);
    return true;
}

bool Slider::Store(float v) {
    if (!IsFinite(v)) {
        Log::Error("slider '" + GetObject().Name() + "': value is not a number; kept " +
                   std::to_string(value));
        return false;
    }
    if (wholeNumbers) v = std::round(v);
    // Clamping comes after rounding so the range has the last word: in 0..2.5 with whole numbers,
    // 2.7 rounds to 3 and is held at 2.5.
    v = Clamp(v, minValue, maxValue);
    bool changed = v != value;
    value = v;
    if (ImageView* image = fill.Get()) image->SetFillAmount(NormalizedValue());
    return changed;
}

void Slider::SetValue(float v) {
    if (!Store(v)) return;
    Engine& engine = GetEngine();
    const std::string what = "the slider '" + GetObject().Name() + "'";
    onValueChanged.InvokeEach([&](auto&& call) { engine.Guarded(what, call); }, value);
}

void Slider::SetValueWithoutNotify(float v) { Store(v); }

float Slider::NormalizedValue() const {
    // A range of a single value would divide by zero, so it counts as 0.
    return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::SetNormalizedValue(float t) {
    if (!IsFinite(t)) {
        Store(t);  // logs the refusal
        return;
    }
    SetValue(minValue + Clamp01(t) * (maxValue - minValue));
}

bool Slider::IsClickable() const {
    return interactable && IsActiveAndEnabled() && GroupsAllowInteraction(GetObject());
}

float Slider::ValueAt(const UiBox& r, float x, float y) const {
    float t = 0;
    switch (direction) {
    case SliderDirection::LeftToRight: t = r.w > 0 ? (x - r.x) / r.w : 0; break;
    case SliderDirection::RightToLeft: t = r.w > 0 ? (r.Right() - x) / r.w : 0; break;
    case SliderDirection::TopToBottom: t = r.h > 0 ? (y - r.y) / r.h : 0; break;
    case SliderDirection::BottomToTop: t = r.h > 0 ? (r.Bottom() - y) / r.h : 0; break;
    }
    // Points past either end give the end value. From left to right, x 150 on a rectangle at 100
    // with width 200 is 0.25, which in 0..10 is 2.5, or 3 with whole numbers.
    float v = minValue + Clamp01(t) * (maxValue - minValue);
    return wholeNumbers ? std::round(v) : v;
}

} // namespace af
