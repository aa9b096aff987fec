#include "game/app/window/CameraGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/app/window/SceneParts.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/MeshVisual.h"

namespace app {
namespace {

// The entry distance of a ray into an axis-aligned box, or a negative number when it misses
// within `length`. A ray that starts inside enters at 0.
float Enter(const af::Vec3& origin, const af::Vec3& direction, float length, const af::Vec3& lo, const af::Vec3& hi) {
    float near = 0, far = length;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < a[i] || o[i] > b[i]) return -1;
            continue;
        }
        float t0 = (a[i] - o[i]) / d[i], t1 = (b[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return -1;
    }
    return near;
}

} // namespace

void CameraGuard::OnFirstFrame() {
    af::Engine& engine = GetEngine();
    if (af::Object* props = engine.Find("Props"))
        for (af::Object* prop : props->Children()) {
            af::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
            for (const af::MeshVisual* mesh : prop->GetComponentsInChildren<af::MeshVisual>()) {
                if (!mesh->Mesh()) continue;
                const af::Vec3 s = mesh->ShapeScale();
                const af::Vec3 a = mesh->Mesh()->boundsMin, b = mesh->Mesh()->boundsMax;
                // The mesh's box corners, carried into the prop's frame.
                for (int i = 0; i < 8; ++i) {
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
        const float t = Enter(origin, along, nearest, box.min, box.max);
        // A line that starts inside the box (the tank stands in the orchard) is not stopped by
        // it: the look point itself is there.
        if (t > 0) nearest = std::min(nearest, t);
    }
    return nearest;
}

} // namespace app
