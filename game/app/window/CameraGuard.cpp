/*
 * Gives the follow camera a set of boxes to stop at, made once from the meshes of the scene's
 * props. Each probe carries the camera's line into a prop's own frame and tests it there, so a
 * prop that moves or turns later keeps a fitting box. Props added after the first frame are not
 * covered.
 */
#include "game/app/window/CameraGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/app/window/SceneParts.h"
#include "game/app/window/ShotPath.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/MeshVisual.h"

namespace app {
void CameraGuard::OnFirstFrame() {
    af::Engine& engine = GetEngine();
    if (af::Object* props = engine.Find("Props"))
        for (af::Object* prop : props->Children()) {
            // Inside out on purpose: the first corner sets both ends, and a prop without any mesh
            // still has lo above hi and is skipped below.
            af::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
            for (const af::MeshVisual* mesh : prop->GetComponentsInChildren<af::MeshVisual>()) {
                if (!mesh->Mesh()) continue;
                const af::Vec3 s = mesh->ShapeScale();
                const af::Vec3 a = mesh->Mesh()->boundsMin, b = mesh->Mesh()->boundsMax;
                // The mesh's box corners, carried into the prop's frame.
                for (int i = 0; i < 8; ++i) {
                    // The bits of i pick the low or high end on each axis: i = 5 takes high x, low
                    // y, high z. All eight are needed, as a turned mesh can have any of them
                    // outermost.
                    const af::Vec3 corner{(i & 1 ? b.x : a.x) * s.x, (i & 2 ? b.y : a.y) * s.y, (i & 4 ? b.z : a.z) * s.z};
                    const af::Vec3 p = prop->InverseTransformPoint(mesh->GetObject().TransformPoint(corner));
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
            }
            if (lo.x > hi.x) continue;
            const af::Vec3 lens{LensRadius, LensRadius, LensRadius};
            boxes.push_back({af::Handle<af::Object>(prop), lo - lens, hi + lens});
        }
    if (af::FollowCamera* camera = PartsOf(engine).camera) {
        // The camera may outlive this component, so the callback holds a handle. Once that is
        // empty it returns the full length, meaning nothing is in the way.
        af::Handle<CameraGuard> self(this);
        camera->lensRadius = LensRadius;
        camera->obstacleProbe = [self](const af::Vec3& from, const af::Vec3& direction, float length) {
            const CameraGuard* guard = self.Get();
            return guard ? guard->Probe(from, direction, length) : length;
        };
    }
}

float CameraGuard::Probe(const af::Vec3& from, const af::Vec3& direction, float length) const {
    float nearest = length;
    for (const Box& box : boxes) {
        const af::Object* prop = box.prop.Get();
        if (!prop || !prop->IsActive()) continue;
        const af::Vec3 origin = prop->InverseTransformPoint(from);
        const af::Vec3 along = prop->InverseTransformDirection(direction);
        // The nearest distance so far serves as the line's length for the next box.
        const float t = RayEntersBox(origin, along, nearest, box.min, box.max);
        // A line that starts inside the box (the tank stands in the orchard) is not stopped by
        // it: the look point itself is there.
        if (t > 0) nearest = std::min(nearest, t);
    }
    return nearest;
}

} // namespace app
