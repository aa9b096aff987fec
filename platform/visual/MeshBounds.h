#pragma once
// The world-space box around every mesh under an object (its own included): what a camera must
// take in to show a model whole. Each mesh's local box is carried through its transform, so the
// result may be a little larger than the triangles; never smaller.
#include "platform/engine/Math.h"

namespace af {

class Object;

struct WorldBox {
    Vec3 min;
    Vec3 max;
    bool empty = true;
};

WorldBox MeshWorldBounds(const Object& root);

} // namespace af
