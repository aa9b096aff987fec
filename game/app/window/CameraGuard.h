#pragma once
// Keeps the camera out of what has no collider to stop it: the crowns of trees, the roofs that
// stand out over the walls, and the breakable props (young trees, sheds, fences), which are
// triggers the physics world's rays do not meet. At the battle's first frame it takes the box
// round each prop's meshes (in the prop's own frame, a little wider for the lens) and from then
// on answers the follow camera's obstacle probe with the nearest of those boxes along its line,
// so the camera closes in in front of a tree rather than looking from inside its crown. A prop
// that is broken drops out.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {
class Object;
}

namespace app {

class CameraGuard : public af::Component {
public:
    static constexpr float LensRadius = 0.35f;  // m kept clear round the line of sight

    // Metres from `from` along the unit `direction` to the first box it meets, at most `length`.
    float Probe(const af::Vec3& from, const af::Vec3& direction, float length) const;
    size_t Boxes() const { return boxes.size(); }

protected:
    void OnFirstFrame() override;

private:
    struct Box {
        af::Handle<af::Object> prop;
        af::Vec3 min, max;  // in the prop's frame
    };
    std::vector<Box> boxes;
};

} // namespace app
