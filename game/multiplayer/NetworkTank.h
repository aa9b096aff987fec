#pragma once
// Keeps a networked tank's hull in step between machines. On the controlling machine it writes
// the hull body's position, rotation and velocity into the state stream; elsewhere it reads
// them and steers the local copy every physics step: for two seconds after creation it snaps to
// each record, then it eases the body (rate 5 per second) toward the record's position carried
// forward by the record's velocity for the time since it arrived. A destroyed copy keeps its
// last state and no longer takes records. Added by the multiplayer service to every networked
// tank's root; removes itself (and the identity) outside a room.
#include "game/multiplayer/NetworkIdentity.h"
#include "platform/engine/Math.h"

namespace af {
class Body;
}
class TankController;

class NetworkTank : public NetworkStreamed {
public:
    af::Vec3 correctPlayerPos;
    af::Quat correctPlayerRot;
    TankController* tank = nullptr;
    af::Body* rb = nullptr;
    af::Vec3 correctVelo;
    float updateTime = 0;  // real seconds since start when the last record arrived
    bool lerp = false;

    static constexpr float SmoothingRate = 5;
    static constexpr float SnapSeconds = 2;
    // The record's velocity carries its position forward this long at most: a stream that
    // stops (loss, a stall) leaves the copy where the last record pointed, not flying on.
    static constexpr float MaxPredictionSeconds = 0.5f;

    void SetLerp() { lerp = true; }

    // One physics step of a copy's steering: where its body goes from `current` (position,
    // rotation, velocity) toward the last record, taken `sinceRecord` seconds ago.
    struct Pose {
        af::Vec3 position;
        af::Quat rotation;
        af::Vec3 velocity;
    };
    static Pose Steer(const Pose& current, const Pose& record, float sinceRecord, float dt, bool smoothing);
    // Whether a record has arrived: until then the copy stays where it was placed.
    bool HasRecord() const { return received; }

    void OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) override;

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    bool received = false;
    int badRecords = 0;
};
