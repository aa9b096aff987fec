#pragma once
// What the drive controller calls to make a track look as if it rolls. The game implements it
// (one per track) and the drive holds the left and the right one. The drive calls it every frame
// in which that track moves, never while it stands still.

namespace af {

class TrackAnimator {
public:
    virtual ~TrackAnimator() = default;
    // dir: +1 while the track rolls forward, -1 while it rolls backward.
    // speed: the track's own speed over the ground, km/h (always positive).
    virtual void MoveTrackByDir(int dir, float speed) = 0;
};

} // namespace af
