/*
 * Grows one world-space box over the transformed corners of the local bounds of each non-empty
 * mesh found under the root.
 */
#include "platform/visual/MeshBounds.h"

#include <algorithm>

#include "platform/engine/Object.h"
#include "platform/visual/MeshVisual.h"

namespace af {

WorldBox MeshWorldBounds(const Object& root) {
    WorldBox box;
    for (const MeshVisual* visual : root.GetComponentsInChildren<MeshVisual>(true)) {
        const auto& mesh = visual->Mesh();
        // A visual set to a heightfield holds an empty mesh, so its terrain adds nothing to the
        // box.
        if (!mesh || mesh->vertices.empty()) continue;
        const Vec3 s = visual->ShapeScale();
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the corner number choose max or min per axis: 5 (binary 101) is
            // max x, min y, max z.
            const Vec3 local{(corner & 1 ? mesh->boundsMax.x : mesh->boundsMin.x) * s.x,
                             (corner & 2 ? mesh->boundsMax.y : mesh->boundsMin.y) * s.y,
                             (corner & 4 ? mesh->boundsMax.z : mesh->boundsMin.z) * s.z};
            const Vec3 p = visual->GetObject().TransformPoint(local);
            if (box.empty) {
                box.min = box.max = p;
                box.empty = false;
            }
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
        }
    }
    return box;
}

} // namespace af
