#pragma once
// Keeps a networked shell in step between machines: the controlling machine writes its body's
// position, the others pull their copy toward it twice per physics step by the step's time.
// The game mirrors a shot by "NetworkFire" (each machine flies its own copy of the shell), so
// no shell carries a network identity and this component waits for one that does; it has no
// offline check of its own.
#include "game/multiplayer/NetworkIdentity.h"
#include "platform/engine/Math.h"

namespace af {
class Body;
}

class NetworkBullet : public NetworkStreamed {
public:
    af::Vec3 correctPlayerPos;
    af::Vec3 correctVelo;  // never used
    af::Body* rb = nullptr;

    void OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) override;
    // One physics step of a copy: twice toward the record by the step's time.
    static af::Vec3 Steer(const af::Vec3& current, const af::Vec3& record, float dt);

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    bool received = false;
};
