/*
 * Connects one object's NetworkIdentity to the service's client. The identity registers under its
 * view id when created and unregisters when destroyed; in between, Rpc and RpcTo convert the
 * arguments and send them, while incoming calls go to ReceiveCall. Stream data is passed to the
 * observed NetworkStreamed parts in turn. The service is looked up afresh at each use, so without
 * one the identity answers "not mine" and "actor 0" and sends nothing.
 */
#include "game/multiplayer/NetworkIdentity.h"

#include "game/multiplayer/CallReceivers.h"
#include "game/multiplayer/MultiplayerService.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

// Each argument is a variant; visit builds the network value from whichever type it holds, keeping
// the order the receiver reads them in.
af::net::ValueList ToNetValues(const NetworkView::Arguments& args) {
    af::net::ValueList values;
    values.reserve(args.size());
    for (const NetworkView::Argument& a : args) std::visit([&](const auto& v) { values.emplace_back(v); }, a);
    return values;
}

namespace {

af::net::RpcTarget ToNetTarget(NetworkView::RpcTarget target) {
    switch (target) {
    case NetworkView::RpcTarget::All: return af::net::RpcTarget::All;
    case NetworkView::RpcTarget::Others: return af::net::RpcTarget::Others;
    case NetworkView::RpcTarget::AllBuffered: return af::net::RpcTarget::AllBuffered;
    case NetworkView::RpcTarget::OthersBuffered: return af::net::RpcTarget::OthersBuffered;
    }
    return af::net::RpcTarget::All;
}

}  // namespace

// ---- NetworkStreamed

bool NetworkStreamed::ControlledHere() const {
    // The search goes up through the parents because turret and barrel sit below the object with
    // the identity. With no identity the answer is true, so the part steers nothing.
    const auto* identity = GetObject().GetComponentInParent<NetworkIdentity>();
    return !identity || identity->IsMine();
}

// On true this component is already marked for destruction, so the caller should return at once,
// as the OnCreate methods do.
bool NetworkStreamed::RemoveWhenOffline() {
    const MultiplayerService* service = GetEngine().Service<MultiplayerService>();
    if (service && service->Client().InRoom()) return false;
    if (auto* identity = GetObject().GetComponent<NetworkView>()) GetEngine().Destroy(identity);
    GetEngine().Destroy(this);
    return true;
}

// ---- NetworkIdentity

MultiplayerService* NetworkIdentity::Service() const { return GetEngine().Service<MultiplayerService>(); }

// Without a service the identity stays unregistered, and the flag then makes OnDestroyed skip the
// removal.
void NetworkIdentity::OnCreate() {
    if (MultiplayerService* service = Service()) {
        service->Register(*this);
        registered = true;
    }
}

void NetworkIdentity::OnDestroyed() {
    if (!registered) return;
    if (MultiplayerService* service = Service()) service->Unregister(*this);
}

bool NetworkIdentity::IsMine() const {
    const MultiplayerService* service = Service();
    return service && service->Client().IsMine(viewId);
}

std::int32_t NetworkIdentity::OwnerActor() const {
    const MultiplayerService* service = Service();
    return service ? service->Client().OwnerOf(viewId) : 0;
}

std::int32_t NetworkIdentity::ControllerActor() const {
    const MultiplayerService* service = Service();
    return service ? service->ControllerOf(viewId) : 0;
}

// Dropped without an error when there is no service; callers get no sign of it.
void NetworkIdentity::Rpc(std::string_view method, RpcTarget target, Arguments args) {
    MultiplayerService* service = Service();
    if (!service) return;
    service->Client().Rpc(viewId, method, ToNetTarget(target), ToNetValues(args));
}

void NetworkIdentity::RpcTo(std::string_view method, std::int32_t actor, Arguments args) {
    MultiplayerService* service = Service();
    if (!service) return;
    service->Client().RpcTo(viewId, method, actor, ToNetValues(args));
}

// Adding a part twice would write its record twice, so repeats are ignored. The list holds
// handles, so a part destroyed meanwhile reads as null and is passed over in OnSerializeView.
void NetworkIdentity::Observe(NetworkStreamed& part) {
    for (const auto& each : observed)
        if (each.Get() == &part) return;
    observed.emplace_back(&part);
}

void NetworkIdentity::OnRemoteCall(std::string_view method, const af::net::ValueList& args,
                                   const af::net::RpcInfo& info) {
    ReceiveCall(*this, method, args, info);
}

void NetworkIdentity::OnSerializeView(af::net::SerializationStream& stream, const af::net::StreamInfo& info) {
    for (const auto& part : observed)
        if (NetworkStreamed* p = part.Get()) p->OnSerializeView(stream, info);
}
