/*
 * Watches the child objects of its own object and, the first time there are children and none is
 * active, spawns the effect template once at each listed point.
 */
#include "game/tutorial/FenceDebris.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

void FenceDebris::OnFrame() {
    if (burst) return;
    const auto& pieces = GetObject().Children();
    const bool gone = !pieces.empty() && std::none_of(pieces.begin(), pieces.end(), [](const af::Object* p) {
        return p->IsActiveSelf();
    });
    if (!gone) return;
    // Set before the template check, so a missing template is not looked up again every frame.
    burst = true;
    af::Engine& engine = GetEngine();
    if (splinters.empty() || !engine.HasTemplate(splinters)) return;
    for (const af::Vec3& at : burstAt) engine.Instantiate(splinters, GetObject().TransformPoint(at));
}
