#pragma once
// The one directional light of a scene. The first active Sun lights everything; without one the
// renderer uses a default noon sun, so a scene is never black.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/visual/Rgba.h"

namespace af {

class Sun : public Component {
public:
    Vec3 direction{-0.45f, -0.8f, 0.35f};  // the way the light travels, world space
    Rgba color = Rgba::Bytes(255, 244, 224);
    float intensity = 1.0f;
    Rgba ambient = Rgba::Bytes(96, 108, 124);
};

} // namespace af
