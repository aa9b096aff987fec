#pragma once
// Keeps a networked tank's turret in step between machines: the controlling machine writes the
// turret's world rotation, the others ease their copy's turret toward it every physics step
// (rate 5 per second). The kit's turret is a part of the hull turned by the gun controller, not
// a body of its own, so the eased rotation goes back into the gun controller's bearing, which
// stays the one truth about where the turret points (and is right when a new master takes over
// a bot). Added by the multiplayer service to the turret of every networked tank.
#include "game/multiplayer/NetworkIdentity.h"
#include "platform/engine/Math.h"

namespace af {
class GunController;
}

class NetworkMainGun : public NetworkStreamed {
public:
    af::Quat correctPlayerRot;
    af::Vec3 correctPlayerPos;  // never used
    af::GunController* gun = nullptr;

    static constexpr float SmoothingRate = 5;

    void OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) override;
    bool HasRecord() const { return received; }

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    bool received = false;
};
