#pragma once
// The main camera: the renderer looks along its object's forward (+Z) from its position. The
// vehicle kit's follow camera moves the object; the weather changes fog and sky here.
#include "platform/engine/Component.h"
#include "platform/visual/Rgba.h"

namespace af {

class CameraView : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearPlane = 0.3f;  // metres
    float farPlane = 1500;
    Rgba clearColor = Rgba::Bytes(92, 140, 200);  // the sky overhead
    Rgba fogColor = Rgba::Bytes(178, 196, 210);   // also the sky at the horizon
    float fogDensity = 0.004f;                    // exponential-squared, per metre
};

} // namespace af
