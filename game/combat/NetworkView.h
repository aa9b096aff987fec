#pragma once
// The multiplayer identity of a networked tank, and the room it lives in, as the combat rules
// see them. The multiplayer layer implements both (a view per networked object, the session as
// an engine service); offline neither exists, so every networked branch of the combat rules is
// skipped and the local rule runs instead.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/Component.h"

namespace af {
class Engine;
}

class TankController;

class NetworkView : public af::Component {
public:
    enum class RpcTarget { All, Others, AllBuffered, OthersBuffered };
    using Argument = std::variant<std::int32_t, float, std::string>;
    using Arguments = std::vector<Argument>;

    virtual std::int32_t ViewId() const = 0;
    // True on the machine that controls the object.
    virtual bool IsMine() const = 0;
    virtual std::int32_t OwnerActor() const = 0;
    // Remote calls by method name; All and AllBuffered run here at once as well.
    virtual void Rpc(std::string_view method, RpcTarget target, Arguments args = {}) = 0;
    virtual void RpcTo(std::string_view method, std::int32_t actor, Arguments args = {}) = 0;
};

// The room this machine is in: a service of the engine (Engine::Service<NetworkSession>()) that
// the multiplayer layer adds while a room is joined.
class NetworkSession {
public:
    virtual ~NetworkSession() = default;

    virtual bool IsMasterClient() const = 0;
    virtual NetworkView* FindView(std::int32_t viewId) const = 0;
    // The round controller's bookkeeping of a destroyed tank (master client only).
    virtual void OnTankDestrroy(TankController& tank) = 0;
    // Lets the local player watch other tanks once their own is gone.
    virtual void ShowSwitchCamButton() = 0;
};
