/*
 * Fits one upright box around a dead tank's collider points, queues it with the navigation
 * service, and leaves a component on the wreck that keeps the returned ticket. That component
 * counts physics steps, then asks the service to apply the obstacle.
 */
#include "game/ai/WreckObstacle.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"

namespace WreckObstacle {
namespace {
// Below the wreck's root, so the column meets the ground under every corner of a tilted hull.
constexpr float BelowRoot = 2.0f;
} // namespace

bool Footprint(const af::Object& wreck, af::NavBox& box) {
    af::Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (const af::Collider* collider : wreck.GetComponents<af::Collider>()) {
        const af::ShapeDesc shape = collider->Describe();
        if (!shape.points) continue;
        for (const af::Vec3& p : *shape.points) {
            const af::Vec3 local = p + collider->center;
            low = {std::min(low.x, local.x), std::min(low.y, local.y), std::min(low.z, local.z)};
            high = {std::max(high.x, local.x), std::max(high.y, local.y), std::max(high.z, local.z)};
            any = true;
        }
    }
    if (!any) return false;
    const af::Vec3 root = wreck.Position();
    // The box is centred on the extent, not the root: local x from -1 to 3 gives middle 1 and
    // half-width 2.
    const af::Vec3 middle = wreck.TransformPoint({(low.x + high.x) / 2, 0, (low.z + high.z) / 2});
    const af::Vec3 forward = wreck.Forward();
    // The top stays at least 0.5 above the root: root.y 10 and high.y 0.2 give 8 to 10.5, so
    // centre 9.25.
    const float bottom = root.y - BelowRoot, top = root.y + std::max(high.y, 0.5f);
    box.center = {middle.x, (bottom + top) / 2, middle.z};
    box.halfExtents = {(high.x - low.x) / 2, (top - bottom) / 2, (high.z - low.z) / 2};
    // Heading only, tilt dropped: facing +z gives 0, +x gives 90.
    box.yaw = std::atan2(forward.x, forward.z) * af::RadToDeg;
    return box.halfExtents.x > 0 && box.halfExtents.z > 0;
}

bool Mark(af::Object& wreck) {
    af::Navigation* navigation = wreck.GetEngine().Service<af::Navigation>();
    af::NavBox box;
    if (!navigation || !Footprint(wreck, box)) return false;
    const std::uint64_t ticket = navigation->QueueObstacle(box);
    // Ticket 0 means nothing was queued, so no Marker is added.
    if (ticket == 0) return false;
    wreck.AddComponent<Marker>(ticket);
    return true;
}

void Marker::OnPhysicsStep() {
    // Pre-increment makes the tenth step the one that applies.
    if (applied || ++steps < ApplySteps) return;
    applied = true;
    if (af::Navigation* navigation = GetEngine().Service<af::Navigation>()) navigation->ApplyObstaclesThrough(ticket);
    SetEnabled(false);
}

} // namespace WreckObstacle
