#include "RelayCore.h"

#include <algorithm>
#include <chrono>

#include "platform/engine/Log.h"

namespace af::net {
namespace {

std::uint32_t SteadyMs() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool InRange(std::int32_t id, const std::pair<std::int32_t, std::int32_t>& block) {
    return id >= block.first && static_cast<std::int64_t>(id) < static_cast<std::int64_t>(block.first) + block.second;
}

} // namespace

RelayCore::RelayCore(const RelaySettings& s, RelayTransport& t, Clock c)
    : settings(s), transport(t), clock(c ? std::move(c) : Clock(SteadyMs)) {
    lastLobbyPush = clock();
}

RelayCore::~RelayCore() = default;

// ---- connection events

void RelayCore::OnConnect(PeerId id) {
    Peer& peer = peers[id];
    peer = Peer{};
    peer.id = id;
    peer.connectedAt = clock();
    peer.lastRefill = peer.connectedAt;
    peer.tokens = settings.floodBurst;
}

void RelayCore::OnDisconnect(PeerId id) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    ExitRoom(it->second);
    peers.erase(it);
}

void RelayCore::OnReceive(PeerId id, std::span<const std::uint8_t> bytes) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    Peer& peer = it->second;
    stats.messagesIn++;
    stats.bytesIn += bytes.size();
    if (!TakeToken(peer)) {
        stats.floodDisconnects++;
        DropPeer(id, "flooding (over " + std::to_string(settings.floodMessagesPerSecond) + " messages/s)");
        return;
    }
    if (static_cast<int>(bytes.size()) > settings.maxMessageBytes) {
        Malformed(peer, std::to_string(bytes.size()) + "-byte datagram over the " + std::to_string(settings.maxMessageBytes) + "-byte limit");
        return;
    }
    ClientMessage message;
    std::string error;
    if (!Decode(bytes, message, error)) {
        Malformed(peer, error);
        return;
    }
    if (!peer.welcomed && !std::holds_alternative<Hello>(message)) {
        Malformed(peer, std::string(MessageName(bytes[0])) + " before hello");
        return;
    }
    std::visit(
        [&](const auto& m) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(m)>, std::monostate>) Handle(peer, m);
        },
        message);
}

void RelayCore::Tick() {
    const std::uint32_t now = clock();
    std::vector<PeerId> late;
    for (const auto& [id, peer] : peers)
        if (!peer.welcomed && now - peer.connectedAt > static_cast<std::uint32_t>(settings.helloTimeoutMs)) late.push_back(id);
    for (PeerId id : late) DropPeer(id, "no hello within " + std::to_string(settings.helloTimeoutMs) + " ms");

    if (now - lastStreamFlush >= static_cast<std::uint32_t>(settings.streamBatchMs)) {
        lastStreamFlush = now;
        for (auto& room : rooms) FlushStreams(*room);
    }
    if (now - lastLobbyPush < static_cast<std::uint32_t>(settings.lobbyPushIntervalMs)) return;
    lastLobbyPush = now;
    for (auto& [version, dirty] : lobbyDirty) {
        if (!dirty) continue;
        dirty = false;
        std::vector<PeerId> to;
        for (const auto& [id, peer] : peers)
            if (peer.inLobby && peer.gameVersion == version) to.push_back(id);
        if (!to.empty()) SendRoomList(version, to);
    }
}

RelayStats RelayCore::Stats() const {
    RelayStats s = stats;
    s.peers = static_cast<int>(peers.size());
    s.rooms = static_cast<int>(rooms.size());
    s.players = 0;
    for (const auto& room : rooms) s.players += static_cast<int>(room->players.size());
    return s;
}

// ---- guards

bool RelayCore::TakeToken(Peer& peer) {
    const std::uint32_t now = clock();
    const double elapsed = static_cast<double>(now - peer.lastRefill) / 1000.0;
    peer.lastRefill = now;
    peer.tokens = std::min<double>(settings.floodBurst, peer.tokens + elapsed * settings.floodMessagesPerSecond);
    if (peer.tokens < 1) return false;
    peer.tokens -= 1;
    return true;
}

std::string RelayCore::Describe(const Peer& peer) const {
    std::string text = "peer " + std::to_string(peer.id);
    if (peer.room) text = "actor " + std::to_string(peer.actor) + " of room '" + peer.room->name + "' (" + text + ")";
    return text;
}

void RelayCore::Malformed(Peer& peer, const std::string& reason) {
    stats.malformed++;
    Log::Warning("relay: dropped malformed datagram from " + Describe(peer) + ": " + reason);
    if (++peer.malformed > settings.maxMalformedPerPeer) DropPeer(peer.id, "too many malformed datagrams");
}

void RelayCore::Refuse(const Peer& peer, const std::string& what) {
    stats.refused++;
    Log::Warning("relay: refused " + what + " from " + Describe(peer));
}

void RelayCore::DropPeer(PeerId id, const std::string& reason) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    Log::Warning("relay: disconnecting " + Describe(it->second) + ": " + reason);
    ExitRoom(it->second);
    peers.erase(it);
    transport.Disconnect(id);
}

void RelayCore::Fail(Peer& peer, Operation op, FailCode code, const std::string& reason) {
    OpFailed failed;
    failed.operation = static_cast<std::uint8_t>(op);
    failed.code = static_cast<std::uint8_t>(code);
    failed.reason = reason.substr(0, 256);
    Send(peer.id, failed);
}

bool RelayCore::WithinTableLimit(const Peer& peer, const PropertyTable& current, const PropertyTable& update, const char* what) {
    PropertyTable merged = current;
    merged.Merge(update);
    if (static_cast<int>(update.Size()) <= settings.maxPropertiesPerTable && static_cast<int>(merged.Size()) <= settings.maxPropertiesPerTable) return true;
    Refuse(peer, std::string(what) + " over the limit of " + std::to_string(settings.maxPropertiesPerTable) + " properties");
    return false;
}

// ---- sending

template <class M>
void RelayCore::SendMany(std::span<const PeerId> to, const M& message) {
    if (to.empty()) return;
    std::string error;
    if (!Encode(message, scratch, &error)) {
        Log::Error("relay: cannot encode " + error);
        return;
    }
    SendBytes(to, scratch, M::kDelivery);
}

void RelayCore::SendBytes(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery delivery) {
    if (to.empty()) return;
    stats.messagesOut += to.size();
    transport.Send(to, bytes, delivery);
}

RelayCore::Player* RelayCore::FindPlayer(Room& room, std::int32_t actor) {
    for (auto& player : room.players)
        if (player.actor == actor) return &player;
    return nullptr;
}

std::vector<PeerId> RelayCore::PeersOf(const Room& room, std::int32_t exceptActor) const {
    std::vector<PeerId> out;
    out.reserve(room.players.size());
    for (const auto& player : room.players)
        if (player.actor != exceptActor) out.push_back(player.peer);
    return out;
}

std::int32_t RelayCore::ControllerOf(const Room& room, std::int32_t viewId) const {
    if (viewId < kFirstInstantiatedViewId) return room.master;  // the scene's authored objects
    auto it = room.objects.find(viewId);
    if (it == room.objects.end()) return 0;
    return it->second.entry.owner != 0 ? it->second.entry.owner : room.master;
}

void RelayCore::SendRoomList(const std::string& gameVersion, std::span<const PeerId> to) {
    RoomList list;
    for (const auto& room : rooms) {
        if (room->gameVersion != gameVersion || !room->visible) continue;
        if (static_cast<int>(list.rooms.size()) >= kMaxListedRooms) break;
        RoomEntry entry;
        entry.name = room->name;
        entry.playerCount = static_cast<std::uint16_t>(room->players.size());
        entry.maxPlayers = static_cast<std::uint16_t>(room->maxPlayers);
        entry.open = room->open;
        entry.visible = room->visible;
        entry.properties = room->properties.Subset(room->lobbyKeys);
        list.rooms.push_back(std::move(entry));
    }
    SendMany(to, list);
}

// ---- handshake and lobby

void RelayCore::Handle(Peer& peer, const Hello& m) {
    if (peer.welcomed) {
        Malformed(peer, "second hello");
        return;
    }
    if (m.protocolVersion != kProtocolVersion || m.protocolHash != ProtocolHash()) {
        Refused refused;
        refused.code = static_cast<std::uint8_t>(FailCode::VersionMismatch);
        refused.reason = "protocol mismatch: server speaks version " + std::to_string(kProtocolVersion) + " hash " + std::to_string(ProtocolHash());
        Send(peer.id, refused);
        DropPeer(peer.id, "protocol version " + std::to_string(m.protocolVersion) + " hash " + std::to_string(m.protocolHash));
        return;
    }
    peer.welcomed = true;
    peer.gameVersion = m.gameVersion;
    Welcome welcome;
    welcome.serverTime = clock();
    Send(peer.id, welcome);
}

void RelayCore::Handle(Peer& peer, const JoinLobby&) {
    if (peer.room) {
        Refuse(peer, "joining the lobby while in a room");
        return;
    }
    peer.inLobby = true;
    Send(peer.id, net::JoinedLobby{});
    SendRoomList(peer.gameVersion, std::span<const PeerId>(&peer.id, 1));
}

void RelayCore::Handle(Peer& peer, const LeaveLobby&) { peer.inLobby = false; }

// ---- rooms

void RelayCore::Handle(Peer& peer, const CreateRoom& m) {
    if (peer.room) return Fail(peer, Operation::CreateRoom, FailCode::Invalid, "already in a room");
    std::string name = m.name.empty() ? "room_" + std::to_string(++roomCounter) : m.name;
    if (roomsByName.count(name)) return Fail(peer, Operation::CreateRoom, FailCode::NameTaken, "a room named '" + name + "' exists");
    if (static_cast<int>(rooms.size()) >= settings.maxRooms)
        return Fail(peer, Operation::CreateRoom, FailCode::TooManyRooms, "the server holds its maximum of " + std::to_string(settings.maxRooms) + " rooms");
    if (m.maxPlayers > settings.maxPlayersPerRoom)
        return Fail(peer, Operation::CreateRoom, FailCode::Invalid, "at most " + std::to_string(settings.maxPlayersPerRoom) + " players per room");
    if (static_cast<int>(m.properties.Size()) > settings.maxPropertiesPerTable)
        return Fail(peer, Operation::CreateRoom, FailCode::Invalid, "too many room properties");

    auto room = std::make_unique<Room>();
    room->name = name;
    room->gameVersion = peer.gameVersion;
    room->maxPlayers = m.maxPlayers;
    room->open = m.open;
    room->visible = m.visible;
    room->properties.Merge(m.properties);
    room->lobbyKeys = m.lobbyKeys;
    Room& ref = *room;
    roomsByName[name] = room.get();
    rooms.push_back(std::move(room));
    EnterRoom(peer, ref, true);
}

void RelayCore::Handle(Peer& peer, const JoinRoom& m) {
    if (peer.room) return Fail(peer, Operation::JoinRoom, FailCode::Invalid, "already in a room");
    auto it = roomsByName.find(m.name);
    if (it == roomsByName.end() || it->second->gameVersion != peer.gameVersion)
        return Fail(peer, Operation::JoinRoom, FailCode::NotFound, "no room named '" + m.name + "'");
    Room& room = *it->second;
    if (!room.open) return Fail(peer, Operation::JoinRoom, FailCode::Closed, "room '" + m.name + "' is closed");
    if (static_cast<int>(room.players.size()) >= room.maxPlayers) return Fail(peer, Operation::JoinRoom, FailCode::Full, "room '" + m.name + "' is full");
    EnterRoom(peer, room, false);
}

void RelayCore::EnterRoom(Peer& peer, Room& room, bool created) {
    FlushStreams(room);
    Player player;
    player.actor = room.nextActor++;
    player.peer = peer.id;
    player.viewBlocks.emplace_back(room.nextViewId, settings.viewIdBlock);
    room.nextViewId += settings.viewIdBlock;
    if (room.master == 0) room.master = player.actor;
    peer.room = &room;
    peer.actor = player.actor;
    peer.inLobby = false;

    JoinedRoom joined;
    joined.name = room.name;
    joined.created = created;
    joined.maxPlayers = static_cast<std::uint16_t>(room.maxPlayers);
    joined.open = room.open;
    joined.visible = room.visible;
    joined.properties = room.properties;
    joined.lobbyKeys = room.lobbyKeys;
    joined.localActor = player.actor;
    joined.masterActor = room.master;
    joined.viewIdBase = player.viewBlocks[0].first;
    joined.viewIdCount = player.viewBlocks[0].second;
    room.players.push_back(player);
    for (const auto& p : room.players) joined.players.push_back(PlayerEntry{p.actor, p.properties});
    std::vector<const Object*> objects;
    for (const auto& [id, object] : room.objects) objects.push_back(&object);
    std::sort(objects.begin(), objects.end(), [](const Object* a, const Object* b) { return a->order < b->order; });
    for (const Object* object : objects) joined.objects.push_back(object->entry);
    Send(peer.id, joined);
    // Buffered calls follow the room's state, in the order they were sent.
    for (const auto& call : room.buffered) SendBytes(std::span<const PeerId>(&peer.id, 1), call.bytes, Delivery::Reliable);

    auto others = PeersOf(room, player.actor);
    SendMany(others, PlayerJoined{player.actor, player.properties});
    MarkLobbyDirty(room.gameVersion);
}

void RelayCore::Handle(Peer& peer, const LeaveRoom&) {
    if (!peer.room) return Refuse(peer, "leaving a room while in none");
    ExitRoom(peer);
    Send(peer.id, LeftRoom{});
}

void RelayCore::ExitRoom(Peer& peer) {
    Room* roomPtr = peer.room;
    if (!roomPtr) return;
    Room& room = *roomPtr;
    FlushStreams(room);
    const std::int32_t actor = peer.actor;
    peer.room = nullptr;
    peer.actor = 0;

    auto it = std::find_if(room.players.begin(), room.players.end(), [&](const Player& p) { return p.actor == actor; });
    std::size_t index = static_cast<std::size_t>(it - room.players.begin());
    if (it != room.players.end()) room.players.erase(it);

    // The leaver's own objects go with it; scene-owned ones stay and follow the master.
    std::vector<std::int32_t> owned;
    for (const auto& [id, object] : room.objects)
        if (object.entry.owner == actor) owned.push_back(id);
    for (std::int32_t id : owned) RemoveObject(room, id);

    if (room.master == actor) room.master = room.players.empty() ? 0 : room.players[index % room.players.size()].actor;

    if (room.players.empty()) {
        MarkLobbyDirty(room.gameVersion);
        roomsByName.erase(room.name);
        rooms.erase(std::find_if(rooms.begin(), rooms.end(), [&](const auto& r) { return r.get() == &room; }));
        return;
    }
    SendMany(PeersOf(room), PlayerLeft{actor, room.master});
    MarkLobbyDirty(room.gameVersion);
}

void RelayCore::RemoveObject(Room& room, std::int32_t viewId) {
    room.objects.erase(viewId);
    std::erase_if(room.buffered, [&](const BufferedCall& call) { return call.viewId == viewId; });
}

// ---- properties

void RelayCore::Handle(Peer& peer, const SetRoomProps& m) {
    if (!peer.room) return Refuse(peer, "room properties while in no room");
    Room& room = *peer.room;
    if (!WithinTableLimit(peer, room.properties, m.properties, "room properties")) return;
    for (const auto& [key, expected] : m.expected.Entries()) {
        const NetValue* current = room.properties.Find(key);
        const bool holds = current ? *current == expected : std::holds_alternative<std::monostate>(expected);
        if (!holds) return Fail(peer, Operation::SetRoomProperties, FailCode::ConditionFailed, "property '" + key + "' no longer holds the expected value");
    }
    room.properties.Merge(m.properties);
    SendMany(PeersOf(room), RoomPropsChanged{peer.actor, m.properties});
    for (const auto& entry : m.properties.Entries())
        if (std::find(room.lobbyKeys.begin(), room.lobbyKeys.end(), entry.first) != room.lobbyKeys.end()) {
            MarkLobbyDirty(room.gameVersion);
            break;
        }
}

void RelayCore::Handle(Peer& peer, const SetRoomState& m) {
    if (!peer.room) return Refuse(peer, "room state while in no room");
    Room& room = *peer.room;
    if (peer.actor != room.master) return Refuse(peer, std::string("closing or hiding the room (open=") + (m.open ? "1" : "0") + ", visible=" + (m.visible ? "1" : "0") + ") by a client that is not the master");
    room.open = m.open;
    room.visible = m.visible;
    SendMany(PeersOf(room), RoomStateChanged{peer.actor, m.open, m.visible});
    MarkLobbyDirty(room.gameVersion);
}

void RelayCore::Handle(Peer& peer, const SetPlayerProps& m) {
    if (!peer.room) return Refuse(peer, "player properties while in no room");
    Room& room = *peer.room;
    if (m.actor != peer.actor) return Refuse(peer, "writing the player properties of actor " + std::to_string(m.actor));
    Player* player = FindPlayer(room, peer.actor);
    if (!player || !WithinTableLimit(peer, player->properties, m.properties, "player properties")) return;
    player->properties.Merge(m.properties);
    SendMany(PeersOf(room), PlayerPropsChanged{peer.actor, m.properties});
}

// ---- networked objects

void RelayCore::Handle(Peer& peer, const Instantiate& m) {
    if (!peer.room) return Refuse(peer, "instantiation while in no room");
    Room& room = *peer.room;
    Player* player = FindPlayer(room, peer.actor);
    if (!player) return;
    const bool granted = std::any_of(player->viewBlocks.begin(), player->viewBlocks.end(), [&](const auto& b) { return InRange(m.viewId, b); });
    if (!granted) return Refuse(peer, "instantiating with view id " + std::to_string(m.viewId) + " not granted to it");
    if (room.objects.count(m.viewId)) return Refuse(peer, "instantiating with view id " + std::to_string(m.viewId) + " already in use");
    if (m.sceneOwned && peer.actor != room.master) return Refuse(peer, "instantiating a scene object by a client that is not the master");
    if (static_cast<int>(room.objects.size()) >= settings.maxObjectsPerRoom) return Refuse(peer, "instantiation over the room's object limit");
    Object object;
    object.entry = ObjectEntry{m.viewId, m.sceneOwned ? 0 : peer.actor, m.templatePath, m.position, m.rotation, m.group, m.data, peer.actor};
    object.order = room.nextObjectOrder++;
    Instantiated event;
    event.objects.push_back(object.entry);
    room.objects.emplace(m.viewId, std::move(object));
    SendMany(PeersOf(room, peer.actor), event);
}

void RelayCore::Handle(Peer& peer, const Destroy& m) {
    if (!peer.room) return Refuse(peer, "destruction while in no room");
    Room& room = *peer.room;
    if (!room.objects.count(m.viewId)) return;  // already gone: a race, not a fault
    if (ControllerOf(room, m.viewId) != peer.actor) return Refuse(peer, "destroying view " + std::to_string(m.viewId) + " that it does not control");
    RemoveObject(room, m.viewId);
    SendMany(PeersOf(room, peer.actor), Destroyed{m.viewId});
}

void RelayCore::Handle(Peer& peer, const RequestViewIds&) {
    if (!peer.room) return Refuse(peer, "view ids while in no room");
    Room& room = *peer.room;
    Player* player = FindPlayer(room, peer.actor);
    if (!player) return;
    if (static_cast<int>(player->viewBlocks.size()) >= settings.maxViewIdBlocksPerPlayer) return Refuse(peer, "more view ids than its limit");
    if (room.nextViewId > kI32Max - settings.viewIdBlock) return Refuse(peer, "view ids: the room has used them all");
    player->viewBlocks.emplace_back(room.nextViewId, settings.viewIdBlock);
    Send(peer.id, ViewIdGrant{room.nextViewId, settings.viewIdBlock});
    room.nextViewId += settings.viewIdBlock;
}

// ---- calls and streams

void RelayCore::Handle(Peer& peer, const Rpc& m) {
    if (!peer.room) return Refuse(peer, "remote call '" + m.method + "' while in no room");
    Room& room = *peer.room;
    if (m.masterOnly && peer.actor != room.master) return Refuse(peer, "master-only call '" + m.method + "' by a client that is not the master");
    if (ControllerOf(room, m.viewId) == 0) return;  // the object is gone: a late call, not a fault
    const auto target = static_cast<RpcTarget>(m.target);
    RpcEvent event{m.viewId, m.method, peer.actor, clock(), m.args};
    std::string error;
    if (!Encode(event, scratch, &error)) return Refuse(peer, "remote call: " + error);

    if (target == RpcTarget::Player) {
        Player* to = FindPlayer(room, m.targetActor);
        if (!to) return;  // the player left meanwhile
        SendBytes(std::span<const PeerId>(&to->peer, 1), scratch, Delivery::Reliable);
        return;
    }
    if (target == RpcTarget::AllBuffered || target == RpcTarget::OthersBuffered) {
        if (static_cast<int>(room.buffered.size()) >= settings.maxBufferedCallsPerRoom)
            return Refuse(peer, "buffered call '" + m.method + "' over the room's limit of " + std::to_string(settings.maxBufferedCallsPerRoom));
        room.buffered.push_back(BufferedCall{m.viewId, scratch});
    }
    // The sender of an All call has run it already.
    SendBytes(PeersOf(room, peer.actor), scratch, Delivery::Reliable);
}

void RelayCore::Handle(Peer& peer, const Stream& m) {
    if (!peer.room) return Refuse(peer, "state stream while in no room");
    Room& room = *peer.room;
    const std::int32_t controller = ControllerOf(room, m.viewId);
    if (controller == 0) return;  // the object is gone
    if (controller != peer.actor) return Refuse(peer, "state stream for view " + std::to_string(m.viewId) + " that it does not control");
    if (settings.streamBatchMs <= 0) {
        SendMany(PeersOf(room, peer.actor), StreamEvent{m.viewId, peer.actor, m.sequence, m.payload});
        return;
    }
    room.pendingStreams.push_back(StreamRecord{m.viewId, peer.actor, m.sequence, m.payload});
    room.pendingStreamBytes += 12 + m.payload.size();
    if (room.pendingStreamBytes >= static_cast<std::size_t>(kStreamBatchBytes) || room.pendingStreams.size() >= 256) FlushStreams(room);
}

void RelayCore::FlushStreams(Room& room) {
    if (room.pendingStreams.empty()) return;
    StreamBatch batch;
    batch.records.swap(room.pendingStreams);
    room.pendingStreamBytes = 0;
    SendMany(PeersOf(room), batch);
}

void RelayCore::Handle(Peer& peer, const Ping& m) { Send(peer.id, Pong{m.clientTime, clock()}); }

} // namespace af::net
