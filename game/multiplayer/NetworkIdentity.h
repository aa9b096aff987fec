#pragma once
// The network identity of one networked object (a tank, the matchmaker, the round controller):
// its view id, who controls it, its remote calls out (through the service client) and in (each
// checked against its stamped sender by the call receivers, then run on the object's
// components), and the state records of the stream components it observes, one per component
// per send in the order they were added. Added by the multiplayer service to a networked tank's
// copy, and by the lobby and battle scenes to their own networked objects.
#include <cstdint>
#include <vector>

#include "game/combat/NetworkView.h"
#include "platform/engine/Handle.h"
#include "platform/netservice/ClientTypes.h"

class MultiplayerService;

// A component that writes and reads one record of its object's state stream.
class NetworkStreamed : public af::Component {
public:
    virtual void OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) = 0;

protected:
    // True on the machine that controls the object (nothing is steered there).
    bool ControlledHere() const;
    // Outside a room (an offline battle uses the same tanks) the identity and this component go.
    bool RemoveWhenOffline();
};

class NetworkIdentity : public NetworkView, public af::net::NetView {
public:
    explicit NetworkIdentity(std::int32_t viewId) : viewId(viewId) {}

    std::int32_t ViewId() const override { return viewId; }
    bool IsMine() const override;
    std::int32_t OwnerActor() const override;
    // The owner, or the master for scene-owned objects.
    std::int32_t ControllerActor() const;
    bool SceneOwned() const { return OwnerActor() == 0; }
    void Rpc(std::string_view method, RpcTarget target, Arguments args = {}) override;
    void RpcTo(std::string_view method, std::int32_t actor, Arguments args = {}) override;

    // Adds a component to the records this identity writes and reads, after those added before.
    void Observe(NetworkStreamed& part);

    void OnRemoteCall(std::string_view method, const af::net::ValueList& args, const af::net::RpcInfo& info) override;
    void OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) override;

    MultiplayerService* Service() const;

protected:
    void OnCreate() override;
    void OnDestroyed() override;

private:
    std::int32_t viewId = 0;
    std::vector<af::Handle<NetworkStreamed>> observed;
    bool registered = false;
};

af::net::ValueList ToNetValues(const NetworkView::Arguments& args);
