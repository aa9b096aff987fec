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
    if (!tank || !tank->IsDestroy()) {
        af::net::NetVector3 position, velocity;
        af::net::NetRotation rotation;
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
    if (!rb || !received || ControlledHere() || (tank && tank->IsDestroy())) return;
    if (!lerp) {
        rb->SetPosition(correctPlayerPos);
        rb->SetRotation(correctPlayerRot);
        rb->SetVelocity(correctVelo);
        return;
    }
    const float now = static_cast<float>(GetEngine().time.realtimeSinceStartup);
    const float ahead = std::clamp(now - updateTime, 0.0f, MaxPredictionSeconds);
    const af::Vec3 predicted = correctPlayerPos + correctVelo * ahead;
    const float t = GetEngine().time.deltaTime * SmoothingRate;
    rb->SetPosition(mp::LerpClamped(rb->Position(), predicted, t));
    rb->SetRotation(mp::Nlerp(rb->Rotation(), correctPlayerRot, t));
    rb->SetVelocity(mp::LerpClamped(rb->Velocity(), correctVelo, t));
}
