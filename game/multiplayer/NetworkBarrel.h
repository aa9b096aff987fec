#pragma once
// Keeps a networked tank's gun barrel in step between machines: the controlling machine writes
// the barrel's world rotation, the others ease their copy toward it every frame (rate 5 per
// second of frame time), through the gun controller's elevation as the turret does through its
// bearing. Added by the multiplayer service to the main gun of every networked tank.
#include "game/multiplayer/NetworkIdentity.h"
#include "platform/engine/Math.h"

namespace af {
class GunController;
}

class NetworkBarrel : public NetworkStreamed {
public:
    af::Quat correctPlayerRot;
    af::Object* _transform = nullptr;
    af::GunController* gun = nullptr;

    static constexpr float SmoothingRate = 5;

    void OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) override;
    bool HasRecord() const { return received; }

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    bool received = false;
};
