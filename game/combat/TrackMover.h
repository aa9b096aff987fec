#pragma once
// Makes one track look as if it rolls. Sits on the track's mesh object (one for the left track,
// one for the right); the tank's drive controller calls MoveTrackByDir while that track moves,
// and the mesh shows the next or the previous frame of the track's loop, at a rate that grows
// with the track's speed. The "texture" of a frame is the mesh's track-frame index.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/vehicle/TrackAnimator.h"

namespace af {
class DriveController;
}

class TrackMover : public af::Component, public af::TrackAnimator {
public:
    std::vector<int> trackTexturs;  // the loop's frames in rolling order; at least one
    float moveTick = 0.2f;          // game time before which no new frame is shown
    int currentTTIdx = 0;           // the frame shown last
    af::Handle<af::DriveController> driveController;  // found on this object or its parents at creation

    void MoveTrackByDir(int dir, float speed) override;
    // The remote-call form: acts only for the tank whose network identity (its NetworkView) has
    // this view id; a tank without one never does.
    void MoveTrackByDir(int dir, float speed, int viewId);

    // Seconds between two frames at `speed` (km/h; below 1 counts as 1).
    static float Interval(float speed);

protected:
    void OnCreate() override;

private:
    void Show();
};
