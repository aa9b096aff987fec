/*
 * Steps through a looping list of track frames and writes the chosen one to the mesh.
 * MoveTrackByDir waits for moveTick, moves the index, calls Show and sets the next moveTick from
 * Interval.
 */
#include "TrackMover.h"

#include <algorithm>

#include "game/combat/NetworkView.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/vehicle/DriveController.h"
#include "platform/visual/MeshVisual.h"

void TrackMover::OnCreate() { driveController.Reset(GetObject().GetComponentInParent<af::DriveController>()); }

float TrackMover::Interval(float speed) {
    // The floor of 1 also keeps a standing track from dividing by zero. At 36 km/h the result is 4
    // / 1000 = 0.004 s.
    float s = std::max(speed, 1.0f);
    // Written out in this order, in 32-bit floats: 0.144 s per frame at 1 km/h.
    return 4.0f / (s * 1000.0f / 3600.0f * 100.0f);
}

void TrackMover::MoveTrackByDir(int dir, float speed) {
    if (dir != 1 && dir != -1) return;
    float now = static_cast<float>(GetEngine().time.time);
    // One call advances one frame at most, and time lost in a long pause is not caught up, because
    // moveTick restarts from now.
    if (!(now > moveTick)) return;
    int count = static_cast<int>(trackTexturs.size());
    if (dir == 1) {
        currentTTIdx = currentTTIdx + 1;
        if (currentTTIdx >= count) currentTTIdx = 0;
    } else {
        currentTTIdx = currentTTIdx - 1;
        // With an empty list this gives 0 instead of -1, and Show then returns without reading the
        // list.
        if (currentTTIdx < 0) currentTTIdx = std::max(count - 1, 0);
    }
    Show();
    moveTick = now + Interval(speed);
}

void TrackMover::MoveTrackByDir(int dir, float speed, int viewId) {
    af::DriveController* drive = driveController.Get();
    const NetworkView* view = drive ? drive->GetObject().GetComponent<NetworkView>() : nullptr;
    if (view && view->ViewId() == viewId) MoveTrackByDir(dir, speed);
}

void TrackMover::Show() {
    auto* visual = GetObject().GetComponent<af::MeshVisual>();
    if (!visual || currentTTIdx >= static_cast<int>(trackTexturs.size())) return;
    visual->track.frame = trackTexturs[static_cast<size_t>(currentTTIdx)];
}
