/*
 * Turns the public calls into guarded changes of one shared Impl. A typical call checks the
 * connection state or the room, makes its change locally where that need not wait for the server,
 * then encodes a message and hands it to the link. Answers come back through the Impl's inbox and
 * are applied when Dispatch runs, either from a task on the main queue or from Update in a polled
 * client. So a true result from a request means it was sent, and the outcome arrives later as a
 * listener callback.
 */
#include "Client.h"

#include "ClientImpl.h"

namespace af::net {

// ---- the public face

Client::Client(MainQueue& queue) : impl(std::make_unique<Impl>()) { impl->queue = &queue; }
Client::Client() : impl(std::make_unique<Impl>()) {}

Client::~Client() {
    // The I/O thread stops first (it posts to the queue), then queued work is disarmed.
    impl->link.reset();
    // A drain already posted to the main queue holds a raw pointer to the Impl and a weak
    // reference to this token. With the token gone it returns before it touches the pointer.
    impl->alive.reset();
    impl->listeners.clear();
}

void Client::AddListener(ClientListener* listener) {
    // Null is ignored, and so is a listener already in the list, which would otherwise hear each
    // event twice.
    if (listener && std::find(impl->listeners.begin(), impl->listeners.end(), listener) == impl->listeners.end()) impl->listeners.push_back(listener);
}
void Client::RemoveListener(ClientListener* listener) { std::erase(impl->listeners, listener); }
void Client::SetInstantiateHook(InstantiateHook hook) { impl->instantiateHook = std::move(hook); }
void Client::SetDestroyHook(DestroyHook hook) { impl->destroyHook = std::move(hook); }

// True means that an attempt was started, even if opening fails at once; that failure is reported
// through OnConnectionFailed.
bool Client::Connect(const ConnectSettings& settings, std::string_view gameVersion) {
    if (impl->state != ClientState::PeerCreated && impl->state != ClientState::Disconnected) return false;
    // The old link goes before the inbox is emptied, so that nothing it delivers late can be taken
    // for news of the new connection.
    impl->link.reset();
    {
        std::lock_guard lock(impl->inboxMutex);
        impl->inbox.clear();
    }
    impl->settings = settings;
    impl->gameVersion = gameVersion.empty() ? "1.0" : std::string(gameVersion);
    impl->sendRate = settings.sendRate;
    impl->refusedReason.clear();
    // Higher than any round trip TakeTimeSample accepts (60000 ms at most), so the first pong of
    // this connection sets the time offset.
    impl->bestRtt = 1 << 30;
    impl->state = ClientState::ConnectingToServer;
    Log::Info(settings.offline ? "client: connecting offline" : "client: connecting to " + settings.host + ":" + std::to_string(settings.port));
    // Stored before it is opened, because OnLinkConnected sends the Hello through impl->link.
    impl->link = settings.offline ? MakeLocalLink(*impl) : MakeEnetLink(*impl, impl->queue != nullptr);
    std::string error;
    // The failure takes the way of a lost link, through the inbox. The state is still
    // ConnectingToServer then, which is what makes Handle report a failed connection and not a
    // disconnect.
    if (!impl->link->Open(settings, error)) impl->OnLinkClosed(false, error);
    return true;
}

// Only begins the closing. The room and its views stay until a LinkDown item is dispatched, which
// clears them and calls OnDisconnected.
void Client::Disconnect() {
    if (!impl->link || impl->state == ClientState::PeerCreated || impl->state == ClientState::Disconnected || impl->state == ClientState::Disconnecting) return;
    impl->state = ClientState::Disconnecting;
    impl->link->Close();
}

void Client::SetOfflineMode(bool offline) {
    if (offline == impl->settings.offline && impl->link) return;
    if (!offline) {
        Disconnect();
        impl->settings.offline = false;
        return;
    }
    Disconnect();
    // Connect empties the inbox, so what has already arrived is delivered first. While the message
    // queue is paused, or inside a callback, this delivers nothing.
    impl->Dispatch();
    ConnectSettings settings = impl->settings;
    settings.offline = true;
    // Connect refuses to start from Disconnecting, the state that Disconnect may just have set.
    impl->state = ClientState::Disconnected;
    Connect(settings, impl->gameVersion.empty() ? "1.0" : impl->gameVersion);
}

bool Client::OfflineMode() const { return impl->settings.offline && impl->link; }
ClientState Client::State() const { return impl->state; }

ConnectionState Client::Connection() const {
    switch (impl->state) {
    case ClientState::PeerCreated:
    case ClientState::Disconnected: return ConnectionState::Disconnected;
    case ClientState::ConnectingToServer:
    case ClientState::Authenticating: return ConnectionState::Connecting;
    case ClientState::Disconnecting: return ConnectionState::Disconnecting;
    // The states left over are those after the welcome, from ConnectedToServer to Leaving.
    default: return ConnectionState::Connected;
    }
}

bool Client::IsConnected() const { return impl->Welcomed(); }
const std::string& Client::GameVersion() const { return impl->gameVersion; }

bool Client::JoinLobby() { return impl->JoinLobby(); }

bool Client::LeaveLobby() {
    if (impl->state != ClientState::JoinedLobby) return false;
    impl->state = ClientState::ConnectedToServer;
    return impl->SendMessage(net::LeaveLobby{});
}

const std::vector<RoomInfo>& Client::RoomList() const { return impl->roomList; }

bool Client::CreateRoom(std::string_view name, const RoomOptions& options) {
    if (impl->state != ClientState::ConnectedToServer && impl->state != ClientState::JoinedLobby) return false;
    net::CreateRoom m;
    m.name = std::string(name);
    // Clamped before the cast to 16 bits: -1 becomes 1, where the bare cast would make it 65535.
    m.maxPlayers = static_cast<std::uint16_t>(std::clamp(options.maxPlayers, 1, kMaxPlayersCap));
    m.open = options.open;
    m.visible = options.visible;
    m.properties = options.customProperties;
    m.lobbyKeys = options.lobbyProperties;
    m.masterCalls = options.masterOnlyCalls;
    m.masterKeys = options.masterOnlyRoomKeys;
    // Kept for a refusal: a client that asked from the lobby goes back to JoinedLobby when
    // OpFailed arrives. If the message can't be sent, the state is left as it was.
    impl->stateBeforeJoin = impl->state;
    if (!impl->SendMessage(m)) return false;
    impl->state = ClientState::Joining;
    return true;
}

bool Client::JoinRoom(std::string_view name) {
    if (impl->state != ClientState::ConnectedToServer && impl->state != ClientState::JoinedLobby) return false;
    impl->stateBeforeJoin = impl->state;
    if (!impl->SendMessage(net::JoinRoom{std::string(name)})) return false;
    impl->state = ClientState::Joining;
    return true;
}

// The room stays readable until LeftRoom is handled, but remote calls and instantiation need
// Joined and are refused from here on.
bool Client::LeaveRoom() {
    if (impl->state != ClientState::Joined) return false;
    impl->state = ClientState::Leaving;
    return impl->SendMessage(net::LeaveRoom{});
}

const RoomState* Client::CurrentRoom() const { return impl->room ? &*impl->room : nullptr; }

bool Client::SetRoomProperties(const PropertyTable& properties, const PropertyTable& expected) {
    if (!impl->room || properties.Empty()) return false;
    // One reserved key refuses the whole table, so no part of it is written or sent.
    if (!IsMasterClient())
        for (const auto& entry : properties.Entries())
            if (impl->IsDeclared(impl->room->masterOnlyRoomKeys, entry.first)) {
                Log::Warning("client: room property '" + entry.first + "' is the master's to write; not sent");
                return false;
            }
    // Merged without calling a listener; OnRoomPropertiesUpdate follows when RoomPropsChanged is
    // handled.
    if (expected.Empty()) impl->room->customProperties.Merge(properties);
    return impl->SendMessage(SetRoomProps{properties, expected});
}

bool Client::SetRoomOpenVisible(bool open, bool visible) {
    if (!impl->room) return false;
    if (IsMasterClient()) {
        impl->room->open = open;
        impl->room->visible = visible;
    }
    return impl->SendMessage(SetRoomState{open, visible});
}

bool Client::SetPlayerProperties(std::int32_t actor, const PropertyTable& properties) {
    if (!impl->room || properties.Empty()) return false;
    // Only the client's own entry is changed ahead of the server. For another actor the request is
    // just sent, and the entry changes when PlayerPropsChanged comes back.
    if (actor == impl->localActor)
        for (auto& p : impl->room->players)
            if (p.actorNumber == actor) p.customProperties.Merge(properties);
    return impl->SendMessage(SetPlayerProps{actor, properties});
}

bool Client::SetLocalPlayerProperties(const PropertyTable& properties) { return SetPlayerProperties(impl->localActor, properties); }

std::int32_t Client::LocalActor() const { return impl->localActor; }
const NetPlayer* Client::LocalPlayer() const { return impl->FindPlayer(impl->localActor); }
const NetPlayer* Client::MasterClient() const { return impl->room ? impl->FindPlayer(impl->room->masterActor) : nullptr; }
bool Client::IsMasterClient() const { return impl->IsMaster(); }
const std::vector<NetPlayer>& Client::PlayerList() const { return impl->room ? impl->room->players : impl->noPlayers; }
const NetPlayer* Client::FindPlayer(std::int32_t actor) const { return impl->FindPlayer(actor); }

// The sum is unsigned, so it wraps cleanly before it is read as signed.
std::int32_t Client::ServerTimestamp() const { return static_cast<std::int32_t>(impl->LocalMs() + impl->timeOffset.load()); }
// -1 until the first pong has been measured.
int Client::RoundTripMs() const { return impl->rttMs; }

std::int32_t Client::Instantiate(std::string_view path, NetVector3 position, NetRotation rotation, std::uint8_t group, ValueList data) {
    return impl->InstantiateObject(path, position, rotation, group, std::move(data), false);
}
std::int32_t Client::InstantiateSceneObject(std::string_view path, NetVector3 position, NetRotation rotation, std::uint8_t group, ValueList data) {
    return impl->InstantiateObject(path, position, rotation, group, std::move(data), true);
}

bool Client::Destroy(std::int32_t viewId) {
    // Ownership is checked before the removal, since IsMine looks an instantiated view up in the
    // same map. A Destroyed message for this id later finds no record and does nothing.
    if (!impl->room || !impl->views.count(viewId) || !impl->IsMine(viewId)) return false;
    impl->RemoveView(viewId);
    return impl->SendMessage(net::Destroy{viewId});
}

void Client::RegisterView(std::int32_t viewId, NetView* view) {
    // Fills in the record an instantiation has already made, keeping its owner, or creates one
    // with owner 0 for a scene-authored object.
    Impl::ViewRecord& record = impl->views[viewId];
    record.view = view;
}

void Client::UnregisterView(std::int32_t viewId) {
    auto it = impl->views.find(viewId);
    if (it == impl->views.end()) return;
    // An instantiated object stays known without its view: its owner, and the destroy hook that
    // RemoveView runs for it, depend on the record. A scene-authored record has nothing else to
    // keep.
    if (it->second.instantiated)
        it->second.view = nullptr;
    else
        impl->views.erase(it);
}

NetView* Client::FindView(std::int32_t viewId) const { return impl->FindView(viewId); }
bool Client::IsMine(std::int32_t viewId) const { return impl->IsMine(viewId); }

std::int32_t Client::OwnerOf(std::int32_t viewId) const {
    auto it = impl->views.find(viewId);
    return it == impl->views.end() ? 0 : it->second.owner;
}

bool Client::Rpc(std::int32_t viewId, std::string_view method, RpcTarget target, ValueList args) {
    if (impl->state != ClientState::Joined) {
        Log::Warning("client: remote call '" + std::string(method) + "' outside a room");
        return false;
    }
    if (target == RpcTarget::Player) return false;  // RpcTo names the player
    if (!impl->MayCall(method)) return false;
    // Sent before the local run, so calls made by the handler go out after this one. The arguments
    // are copied into the message because the local run still needs them.
    const bool sent = impl->SendMessage(net::Rpc{viewId, std::string(method), static_cast<std::uint8_t>(target), 0, args});
    if (target == RpcTarget::All || target == RpcTarget::AllBuffered)
        if (NetView* view = FindView(viewId)) view->OnRemoteCall(method, args, RpcInfo{impl->localActor, static_cast<std::uint32_t>(ServerTimestamp()), viewId});
    return sent;
}

bool Client::RpcTo(std::int32_t viewId, std::string_view method, std::int32_t actor, ValueList args) {
    if (impl->state != ClientState::Joined || !impl->MayCall(method)) return false;
    // A call to oneself runs here directly and does not touch the network.
    if (actor == impl->localActor) {
        if (NetView* view = FindView(viewId)) view->OnRemoteCall(method, args, RpcInfo{impl->localActor, static_cast<std::uint32_t>(ServerTimestamp()), viewId});
        return true;
    }
    return impl->SendMessage(net::Rpc{viewId, std::string(method), static_cast<std::uint8_t>(RpcTarget::Player), actor, std::move(args)});
}

// Connect replaces this rate with the one in its settings, so a rate meant for a connection has to
// be set after it.
void Client::SetSendRate(int perSecond) { impl->sendRate = std::clamp(perSecond, 1, 100); }
int Client::SendRate() const { return impl->sendRate; }

void Client::SetMessageQueueRunning(bool running) {
    impl->queueRunning = running;
    // Held items are delivered inside this call. When it comes from a callback, the Dispatch
    // already running carries on with them instead.
    if (running) impl->Dispatch();
}

bool Client::IsMessageQueueRunning() const { return impl->queueRunning; }

void Client::Update() {
    if (!impl->link) return;
    // Without a queue, both I/O and delivery happen here. With one, delivery runs from the queue,
    // and only the offline link still has to be pumped.
    if (!impl->queue) {
        impl->link->Pump();
        impl->Dispatch();
    } else if (impl->settings.offline) {
        impl->link->Pump();
    }
    if (impl->Welcomed() && !impl->settings.offline && impl->LocalMs() - impl->lastPing >= 1000) impl->SendPing();
    impl->SendStreams();
}

ClientStats Client::Stats() const {
    ClientStats s = impl->stats;
    // Counted apart from the other figures, because packets are decoded on the link's thread.
    s.malformed = impl->malformed;
    return s;
}

} // namespace af::net
