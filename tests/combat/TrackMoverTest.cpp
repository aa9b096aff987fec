// TrackMover: the frame rate per speed, the time gate, wrapping, the mesh frame and the
// network-identity form.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/combat/NetworkView.h"
#include "game/combat/TrackMover.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/vehicle/DriveController.h"
#include "platform/visual/MeshVisual.h"

using namespace af;

namespace {

class Tracks : public ::testing::Test {
protected:
    Engine engine;
    Object* tank = nullptr;
    Object* track = nullptr;
    MeshVisual* mesh = nullptr;
    TrackMover* mover = nullptr;

    void SetUp() override {
        tank = engine.CreateObject("tank");
        tank->AddComponent<DriveController>();
        track = engine.CreateObject("LeftTrack", tank);
        mesh = track->AddComponent<MeshVisual>();
        mover = track->AddComponent<TrackMover>();
        // The frame numbers differ from their indexes, so a test can tell whether the mesh
        // received the entry or only its position.
        mover->trackTexturs = {10, 20, 30};
        Advance(1);  // past the initial 0.2 s gate
    }
    // Advances by one single frame of the given length, however long, so nothing happens between
    // two calls of a test except that frame.
    void Advance(float seconds) { engine.Frame(seconds); }
    float Now() const { return static_cast<float>(engine.time.time); }
};

// The interval is 0.144 s divided by the speed: 3 gives 0.048 and 36 gives 0.004. Anything below 1
// counts as 1, which also avoids a division by zero. A speed of -7 gives 0.144, so the sign is not
// simply dropped.
TEST_F(Tracks, IntervalFollowsTheSpeedAndTreatsSlowSpeedsAsOne) {
    struct Case {
        float speed;
        float interval;
    };
    for (const Case& c : {Case{1, 0.144f}, Case{0.5f, 0.144f}, Case{0, 0.144f}, Case{-7, 0.144f}, Case{3, 0.048f},
                          Case{36, 0.004f}}) {
        EXPECT_NEAR(TrackMover::Interval(c.speed), c.interval, 1e-6f) << "speed " << c.speed;
    }
    EXPECT_EQ(TrackMover::Interval(0.3f), TrackMover::Interval(1));
}

TEST_F(Tracks, StartsBehindItsGateAndFindsItsDriveController) {
    EXPECT_EQ(mover->driveController.Get(), tank->GetComponent<DriveController>());
    // A separate engine is needed because the fixture's clock is already past the first gate. This
    // one starts at zero.
    Engine fresh;
    Object* lone = fresh.CreateObject("track");
    auto* m = lone->AddComponent<TrackMover>();
    m->trackTexturs = {1, 2};
    EXPECT_EQ(m->moveTick, 0.2f);
    EXPECT_EQ(m->currentTTIdx, 0);
    fresh.Frame(0.1f);
    m->MoveTrackByDir(1, 10);
    EXPECT_EQ(m->currentTTIdx, 0) << "game time 0.1 is not past the first gate";
    // A track without a tank above it keeps an empty handle, and the call before this line has to
    // cope with that.
    EXPECT_EQ(m->driveController.Get(), nullptr);
}

TEST_F(Tracks, FrequentCallsChangeNothingUntilTheIntervalHasPassed) {
    mover->MoveTrackByDir(1, 1);
    EXPECT_EQ(mover->currentTTIdx, 1);
    // The gate is the time of the accepted call plus the interval, here 1 + 0.144.
    EXPECT_FLOAT_EQ(mover->moveTick, Now() + 0.144f);
    float gate = mover->moveTick;
    // Seven steps reach 0.14 s, just short of 0.144. The eighth, after the loop, reaches 0.16 and
    // is let through.
    for (int i = 0; i < 7; ++i) {  // 0.14 s of calls every 0.02 s
        Advance(0.02f);
        mover->MoveTrackByDir(1, 1);
        EXPECT_EQ(mover->currentTTIdx, 1) << "call " << i;
        EXPECT_EQ(mover->moveTick, gate) << "the gate does not move";
    }
    Advance(0.02f);
    mover->MoveTrackByDir(1, 1);
    EXPECT_EQ(mover->currentTTIdx, 2);
}

TEST_F(Tracks, ACallAfterALongPauseAdvancesExactlyOneFrame) {
    mover->MoveTrackByDir(1, 50);
    // At speed 50 the interval is 0.00288 s, so over ten thousand of them fit into this pause. The
    // mover must not catch up on them.
    Advance(30);
    mover->MoveTrackByDir(1, 50);
    EXPECT_EQ(mover->currentTTIdx, 2);
}

TEST_F(Tracks, WrapsBothWaysAndShowsTheFrameOnTheMesh) {
    struct Step {
        int dir;
        int index;
        int frame;
    };
    // Three steps forward go 1, 2 and back to 0. A step back from 0 has to land on 2, where a
    // plain remainder would give -1.
    const Step steps[] = {{1, 1, 20}, {1, 2, 30}, {1, 0, 10}, {-1, 2, 30}, {-1, 1, 20}, {-1, 0, 10}, {-1, 2, 30}};
    for (const Step& s : steps) {
        mover->MoveTrackByDir(s.dir, 100);
        EXPECT_EQ(mover->currentTTIdx, s.index) << "dir " << s.dir;
        EXPECT_EQ(mesh->track.frame, s.frame) << "dir " << s.dir;
        Advance(0.2f);
    }
}

TEST_F(Tracks, OtherDirectionsDoNothing) {
    // A refused direction must leave the gate alone too, or it would delay the next valid call.
    for (int dir : {0, 2, -2}) {
        mover->MoveTrackByDir(dir, 10);
        EXPECT_EQ(mover->currentTTIdx, 0) << dir;
        EXPECT_EQ(mover->moveTick, 0.2f) << dir;
    }
}

TEST_F(Tracks, WithoutAMeshTheIndexAndGateStillAdvance) {
    engine.Destroy(mesh);
    Advance(0.5f);
    mover->MoveTrackByDir(-1, 1);
    EXPECT_EQ(mover->currentTTIdx, 2);
    EXPECT_FLOAT_EQ(mover->moveTick, Now() + 0.144f);
}

// A network identity with a fixed view id and nothing to send.
class FixedView : public NetworkView {
public:
    explicit FixedView(std::int32_t id) : id(id) {}
    std::int32_t ViewId() const override { return id; }
    bool IsMine() const override { return true; }
    std::int32_t OwnerActor() const override { return 1; }
    void Rpc(std::string_view, RpcTarget, Arguments) override {}
    void RpcTo(std::string_view, std::int32_t, Arguments) override {}

private:
    std::int32_t id;
};

TEST_F(Tracks, NetworkFormActsOnlyForItsOwnViewId) {
    mover->MoveTrackByDir(1, 10, 7);
    EXPECT_EQ(mover->currentTTIdx, 0) << "a tank without a network identity";
    // The identity sits on the tank, not on the track, and is added after a call has already
    // failed to find one. The mover may therefore not remember that it was absent.
    tank->AddComponent<FixedView>(7);
    mover->MoveTrackByDir(1, 10, 8);
    EXPECT_EQ(mover->currentTTIdx, 0) << "another tank's view id";
    // No time has passed since the refused calls. Had one of them moved the gate, this call would
    // be refused as well.
    mover->MoveTrackByDir(1, 10, 7);
    EXPECT_EQ(mover->currentTTIdx, 1);
}

}  // namespace
