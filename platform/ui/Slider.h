#pragma once
// A value picked by dragging along a rectangle (volume, sensitivity). It can keep an image's
// fill in step with its value, which is how the bar of a slider is drawn.
#include "HandlerList.h"
#include "ImageView.h"
#include "UiTypes.h"
#include "platform/engine/Handle.h"

namespace af {

enum class SliderDirection { LeftToRight, RightToLeft, TopToBottom, BottomToTop };

class Slider : public Component {
public:
    HandlerList<float> onValueChanged;
    bool interactable = true;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Handle<ImageView> fill;  // optional: its fill amount follows the normalised value

    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    // Refused with a logged error when min > max or either is not finite; the value is clamped
    // into the new range.
    bool SetRange(float min, float max);

    float Value() const { return value; }
    // Clamped to the range (rounded with whole numbers); handlers run when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    bool IsClickable() const;

    // The value under a point of the slider's screen rectangle.
    float ValueAt(const UiBox& screenRect, float x, float y) const;

protected:
    void OnCreate() override;

private:
    bool Store(float v);  // true when the value changed
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
};

} // namespace af
