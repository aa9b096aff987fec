#pragma once
// A health bar standing in the world 3 units above the tank that carries it, turned towards the
// camera. Filled by whoever owns the tank's numbers through MaxValue and Value.
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class ImageView;
class Object;
}

class ArmorIndicator : public af::Component {
public:
    af::ImageView* indicator = nullptr;
    af::Handle<af::Object> target;  // what the bar faces: the camera
    float _maxValue = 0;
    float _value = 0;

    float MaxValue() const { return _maxValue; }
    void MaxValue(float value) { _maxValue = value; }
    float Value() const { return _value; }
    void Value(float value);

protected:
    void OnFirstFrame() override;
    void OnAfterFrame() override;
};
