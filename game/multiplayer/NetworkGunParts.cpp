// NetworkMainGun, NetworkBarrel and NetworkBullet: the three small stream components.
#include <cmath>

#include "game/multiplayer/NetworkBarrel.h"
#include "game/multiplayer/NetworkBullet.h"
#include "game/multiplayer/NetworkMainGun.h"
#include "game/multiplayer/StreamMath.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/vehicle/GunController.h"

namespace {

// The local rotation `world` means under `parent` (its object's parent's rotation).
af::Quat LocalUnder(const af::Object& part, const af::Quat& world) {
    const af::Object* parent = part.Parent();
    return parent ? parent->Rotation().Inverse() * world : world;
}

constexpr float RadToDeg = 57.29577951308232f;

// The one rotation of a turret's or a barrel's record: written from `part`, or read into
// `target` (true when a rotation came).
bool StreamRotation(af::net::SerializationStream& stream, const af::Object& part, af::Quat& target) {
    if (stream.IsWriting()) {
        stream.SendNext(mp::ToNet(part.Rotation()));
        return false;
    }
    af::net::NetRotation rotation;
    if (!mp::ReadNext(stream, rotation)) return false;
    target = mp::FromNet(rotation).Normalized();
    return true;
}

}  // namespace

// ---- NetworkMainGun

void NetworkMainGun::OnCreate() {
    if (RemoveWhenOffline()) return;
    gun = GetObject().GetComponentInParent<af::GunController>();
}

void NetworkMainGun::OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo&) {
    if (StreamRotation(stream, GetObject(), correctPlayerRot)) received = true;
}

void NetworkMainGun::OnPhysicsStep() {
    if (!received || ControlledHere()) return;
    const float t = GetEngine().time.deltaTime * SmoothingRate;
    const af::Quat eased = mp::Nlerp(GetObject().Rotation(), correctPlayerRot, t);
    // The turret turns about the hull's up: its bearing is the heading of its local forward.
    const af::Vec3 forward = LocalUnder(GetObject(), eased) * af::Vec3::Forward();
    if (gun)
        gun->SetTurretYaw(std::atan2(forward.x, forward.z) * RadToDeg);
    else
        GetObject().SetRotation(eased);
}

// ---- NetworkBarrel

void NetworkBarrel::OnCreate() {
    _transform = &GetObject();
    if (RemoveWhenOffline()) return;
    gun = GetObject().GetComponentInParent<af::GunController>();
}

void NetworkBarrel::OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo&) {
    if (StreamRotation(stream, *_transform, correctPlayerRot)) received = true;
}

void NetworkBarrel::OnFrame() {
    if (!received || ControlledHere()) return;
    const float t = GetEngine().time.deltaTime * SmoothingRate;
    const af::Quat eased = mp::Nlerp(_transform->Rotation(), correctPlayerRot, t);
    // The barrel pitches about the turret's right: its elevation is the climb of its forward.
    const af::Vec3 forward = LocalUnder(*_transform, eased) * af::Vec3::Forward();
    if (gun)
        gun->SetElevation(std::atan2(forward.y, std::sqrt(forward.x * forward.x + forward.z * forward.z)) * RadToDeg);
    else
        _transform->SetRotation(eased);
}

// ---- NetworkBullet

void NetworkBullet::OnCreate() { rb = GetObject().GetComponent<af::Body>(); }

void NetworkBullet::OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo&) {
    if (stream.IsWriting()) {
        if (rb) stream.SendNext(mp::ToNet(rb->Position()));
        return;
    }
    af::net::NetVector3 position;
    if (!mp::ReadNext(stream, position)) return;
    correctPlayerPos = mp::FromNet(position);
    received = true;
}

void NetworkBullet::OnPhysicsStep() {
    if (!rb || !received || ControlledHere()) return;
    rb->SetPosition(Steer(rb->Position(), correctPlayerPos, GetEngine().time.deltaTime));
}

af::Vec3 NetworkBullet::Steer(const af::Vec3& current, const af::Vec3& record, float dt) {
    // Twice, each from where the first left it: (1 - dt)^2 of the distance remains.
    const af::Vec3 once = mp::LerpClamped(current, record, dt);
    return mp::LerpClamped(once, record, dt);
}
