/*
 * Streams a tank's hull state out from the controlling side and steers the body toward it on the
 * others. Incoming records only set the target pose and its arrival time; the body itself moves in
 * the physics step, which passes both through Steer. Creation starts a timer that switches Steer
 * from snapping to smoothing.
 */
#include "game/multiplayer/NetworkTank.h"

#include <algorithm>

#include "game/combat/TankController.h"
#include "game/multiplayer/StreamMath.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Body.h"

void NetworkTank::OnCreate() {
    if (RemoveWhenOffline()) return;
    tank = GetObject().GetComponent<TankController>();
    rb = GetObject().GetComponent<af::Body>();
    // The routine stops with this component, so it never outlives it.
    CallAfter(SnapSeconds, [this] { SetLerp(); });
}

void NetworkTank::OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) {
    if (stream.IsWriting()) {
        if (!rb) return;
        stream.SendNext(mp::ToNet(rb->Position()));
        stream.SendNext(mp::ToNet(rb->Rotation()));
        stream.SendNext(mp::ToNet(rb->Velocity()));
        return;
    }
    // A destroyed tank leaves its part of the stream unread, so the target stays at the last
    // record taken before destruction.
    if (!tank || !tank->IsDestroy()) {
        af::net::NetVector3 position, velocity;
        af::net::NetRotation rotation;
        // The reads must follow the order of the writes above. They go into locals, so a record
        // that fails at its third value leaves the previous target and its arrival time untouched.
        if (!mp::ReadNext(stream, position) || !mp::ReadNext(stream, rotation) || !mp::ReadNext(stream, velocity)) {
            if (badRecords++ == 0)
                af::Log::Warning("multiplayer: a state record of tank view " + std::to_string(info.viewId) + " from actor " +
                                 std::to_string(info.sender) + " is not position, rotation, velocity; dropped");
            return;
        }
        correctPlayerPos = mp::FromNet(position);
        correctPlayerRot = mp::FromNet(rotation).Normalized();
        correctVelo = mp::FromNet(velocity);
        received = true;
    }
    updateTime = static_cast<float>(GetEngine().time.realtimeSinceStartup);
}

void NetworkTank::OnPhysicsStep() {
    // Until a first record arrives the target fields hold no real pose, and steering toward them
    // would pull the tank off its spawn point.
    if (!rb || !received || ControlledHere() || (tank && tank->IsDestroy())) return;
    const float now = static_cast<float>(GetEngine().time.realtimeSinceStartup);
    const Pose next = Steer({rb->Position(), rb->Rotation(), rb->Velocity()}, {correctPlayerPos, correctPlayerRot, correctVelo},
                            now - updateTime, GetEngine().time.deltaTime, lerp);
    rb->SetPosition(next.position);
    rb->SetRotation(next.rotation);
    rb->SetVelocity(next.velocity);
}

NetworkTank::Pose NetworkTank::Steer(const Pose& current, const Pose& record, float sinceRecord, float dt, bool smoothing) {
    // The first seconds: exactly where the record says, without carrying it forward.
    if (!smoothing) return record;
    const float ahead = std::clamp(sinceRecord, 0.0f, MaxPredictionSeconds);
    const af::Vec3 predicted = record.position + record.velocity * ahead;
    // With a step of 0.02 s, t is 0.1, so each step closes a tenth of the remaining gap. From 0.2
    // s upward the blends clamp t to 1 and land on the target.
    const float t = dt * SmoothingRate;
    return {mp::LerpClamped(current.position, predicted, t), mp::Nlerp(current.rotation, record.rotation, t),
            mp::LerpClamped(current.velocity, record.velocity, t)};
}
