/*
 * Runs the relay's rooms and lobby on top of a transport that reports connects, disconnects and
 * datagrams. A datagram passes a rate limit, a size limit and the decoder before its type picks a
 * Handle overload, and nothing but Hello is accepted until the peer is welcomed. Handlers move a
 * peer between lobby and room through EnterRoom and ExitRoom, which keep player lists, view id
 * blocks, the master and the byte totals in step. Time-driven work (timeouts, stream batches,
 * lobby pushes) happens in Tick, which the owner must call often. A call that drops a peer or
 * removes a room destroys the object, so references to it must not be used afterwards.
 */
#include "RelayCore.h"

#include <algorithm>
#include <chrono>

#include "platform/engine/Log.h"

namespace af::net {
namespace {

// Milliseconds since the first call, cut to 32 bits, so the value wraps after about 49.7 days.
// Times are therefore compared by unsigned difference, which survives the wrap: now 5 against then
// 4294967290 gives 11.
std::uint32_t SteadyMs() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Bytes a page of the room list may hold before the next page starts.
constexpr std::size_t kRoomListPageBytes = 16 * 1024;
// A peer past its time limit can stay connected up to this much longer, plus the gap to the next
// Tick.
constexpr std::uint32_t kTimeoutScanMs = 50;

} // namespace

// An empty clock falls back to SteadyMs. The argument is moved from here, so the body has to read
// the member. Both timers start at the current time, which makes the first lobby push wait a full
// interval.
RelayCore::RelayCore(const RelaySettings& s, RelayTransport& t, Clock c)
    : settings(s.Clamped()), transport(t), clock(c ? std::move(c) : Clock(SteadyMs)) {
    lastLobbyPush = clock();
    lastTimeoutScan = lastLobbyPush;
}

RelayCore::~RelayCore() = default;

// ---- connection events

void RelayCore::OnConnect(PeerId id, const std::string& address) {
    if (peers.count(id)) OnDisconnect(id);  // a reused id: the old peer is gone
    // Both limits are tested before the peer is stored, so a refused id has no entry in peers and
    // OnReceive ignores whatever still arrives from it. Peers without an address skip the
    // per-address limit and its count.
    if (static_cast<int>(peers.size()) >= settings.maxPeers)
        return RefuseConnection(id, FailCode::ServerFull, "the server is full", "connection from " + (address.empty() ? "peer " + std::to_string(id) : address) + ": the server holds its maximum of " + std::to_string(settings.maxPeers) + " connections");
    if (!address.empty() && peersPerAddress[address] >= settings.maxPeersPerAddress)
        return RefuseConnection(id, FailCode::TooManyFromAddress, "too many connections from your address", "connection from " + address + ": over the limit of " + std::to_string(settings.maxPeersPerAddress) + " connections per address");
    Peer& peer = peers[id];
    peer = Peer{};
    peer.id = id;
    peer.address = address;
    peer.connectedAt = clock();
    peer.outsideRoomSince = peer.connectedAt;
    peer.lastRefill = peer.connectedAt;
    // The bucket starts full, so a new client may send its opening burst at once.
    peer.tokens = settings.floodBurst;
    if (!address.empty()) peersPerAddress[address]++;
}

// Leaves the room first, while the peer entry still says which room and actor it was. An unknown
// id is ignored, so a second call for the same peer is harmless. The peer's id may stay in
// listQueue; ServeLists discards it when its turn comes.
void RelayCore::OnDisconnect(PeerId id) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    ExitRoom(it->second);
    // The entry is erased when its count reaches zero, or the map would keep a row for every
    // address that ever connected.
    if (!it->second.address.empty() && --peersPerAddress[it->second.address] <= 0) peersPerAddress.erase(it->second.address);
    peers.erase(it);
}

void RelayCore::Kick(PeerId id, const std::string& reason) { DropPeer(id, reason); }

void RelayCore::OnReceive(PeerId id, std::span<const std::uint8_t> bytes) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    Peer& peer = it->second;
    stats.messagesIn++;
    stats.bytesIn += bytes.size();
    // The token is taken before the size check and the decoder, so oversized and malformed
    // datagrams count toward the flood limit too.
    if (!TakeToken(peer)) {
        stats.floodDisconnects++;
        DropPeer(id, "flooding (over " + std::to_string(settings.floodMessagesPerSecond) + " messages/s)");
        return;
    }
    if (static_cast<int>(bytes.size()) > settings.maxMessageBytes) {
        // Malformed may drop the peer and leave this reference dangling, which is why each of
        // these branches returns straight away.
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
            // The variant's empty alternative has no Handle overload; without this test the
            // visitor would not compile.
            if constexpr (!std::is_same_v<std::decay_t<decltype(m)>, std::monostate>) Handle(peer, m);
        },
        message);
}

void RelayCore::Tick() {
    const std::uint32_t now = clock();
    if (now - lastTimeoutScan >= kTimeoutScanMs) {
        lastTimeoutScan = now;
        CheckTimeouts(now);
    }
    // Each room's stream batch leaves on the room's own beat, one window apart, and the rooms'
    // beats are spread over the window: the relay sends a little every millisecond rather than
    // every room's batch in one burst, whose last receivers would wait for all the others (an
    // interleaved A/B at 1,000 clients: p99 11.6-14.0 ms against 13.1-20.5 ms for one beat).
    if (now != lastStreamFlush && settings.streamBatchMs > 0) {
        lastStreamFlush = now;
        const auto window = static_cast<std::uint32_t>(settings.streamBatchMs);
        for (auto& room : rooms) {
            // The signed difference tells whether the beat is still ahead, and keeps working when
            // the clock wraps.
            if (static_cast<std::int32_t>(now - room->nextFlush) < 0) continue;
            FlushStreams(*room);
            const std::uint32_t late = now - room->nextFlush;
            // Keeps the room on its own phase after a late Tick and skips the missed beats instead
            // of catching up. With a window of 10, a beat due at 100 and handled at 123 is 23
            // late; 23 % 10 is 3, so the next one is due at 130.
            room->nextFlush = now + window - late % window;
        }
    }
    // Changes to rooms are gathered per game version and pushed at most once per interval. Opening
    // a new interval also resets the byte budget that ServeLists spends, which lets peers still
    // queued from the last one move on.
    if (now - lastLobbyPush >= static_cast<std::uint32_t>(settings.lobbyPushIntervalMs)) {
        lastLobbyPush = now;
        listBytesThisWindow = 0;
        for (auto& [version, dirty] : lobbyDirty) {
            if (!dirty) continue;
            dirty = false;
            for (auto& [id, peer] : peers)
                if (peer.inLobby && peer.gameVersion == version) WantList(peer);
        }
    }
    ServeLists();
}

// The flag keeps a peer from being queued twice. A peer that leaves the lobby and returns before
// its turn still has the flag set and keeps its old place.
void RelayCore::WantList(Peer& peer) {
    if (peer.wantsList) return;
    peer.wantsList = true;
    listQueue.push_back(peer.id);
}

// Room lists go out within a byte budget per push interval, first asked first served: a lobby
// of thousands (a connect storm passes through it) waits its turn instead of flooding the
// relay's queues; a client that leaves the lobby before its turn costs nothing.
void RelayCore::ServeLists() {
    // The budget for one interval: 1,000,000 bytes per second with a 500 ms interval gives
    // 500,000. The floor of 1 keeps it positive when the division rounds down to zero.
    const std::int64_t budget = std::max<std::int64_t>(1, static_cast<std::int64_t>(settings.lobbyBytesPerSecond) * settings.lobbyPushIntervalMs / 1000);
    std::map<std::string, std::vector<std::vector<std::uint8_t>>> pages;
    std::map<std::string, std::int64_t> listBytes;
    std::map<std::string, std::vector<PeerId>> to;
    while (!listQueue.empty()) {
        auto it = peers.find(listQueue.front());
        if (it == peers.end() || !it->second.wantsList || !it->second.inLobby) {
            if (it != peers.end()) it->second.wantsList = false;
            listQueue.pop_front();
            continue;
        }
        Peer& peer = it->second;
        // Pages are built once per game version in a call and shared by its recipients, who are
        // then reached with one send per page. The cost is still charged for each recipient.
        if (!pages.count(peer.gameVersion)) {
            pages[peer.gameVersion] = RoomListPages(peer.gameVersion);
            std::int64_t bytes = 0;
            for (const auto& page : pages[peer.gameVersion]) bytes += static_cast<std::int64_t>(page.size());
            listBytes[peer.gameVersion] = bytes;
        }
        const std::int64_t cost = listBytes[peer.gameVersion];
        // The first list of an interval goes out even when it alone exceeds the budget; otherwise
        // a very long list would block the queue for good. With a budget of 100,000 and lists of
        // 40,000, two peers are served and the third stays at the front, since 120,000 is too
        // much.
        if (listBytesThisWindow > 0 && listBytesThisWindow + cost > budget) break;
        listBytesThisWindow += cost;
        peer.wantsList = false;
        to[peer.gameVersion].push_back(peer.id);
        listQueue.pop_front();
    }
    for (const auto& [version, peerIds] : to)
        for (const auto& page : pages[version]) SendBytes(peerIds, page, RoomList::kDelivery);
}

void RelayCore::CheckTimeouts(std::uint32_t now) {
    // Late peers are collected first because DropPeer erases from peers, which would invalidate
    // the iterator of the loop below. A peer inside a room is not subject to either limit.
    std::vector<std::pair<PeerId, bool>> late;  // (peer, welcomed)
    for (const auto& [id, peer] : peers) {
        if (!peer.welcomed && now - peer.connectedAt > static_cast<std::uint32_t>(settings.helloTimeoutMs)) late.emplace_back(id, false);
        else if (peer.welcomed && !peer.room && now - peer.outsideRoomSince > static_cast<std::uint32_t>(settings.lobbyIdleTimeoutMs)) late.emplace_back(id, true);
    }
    for (auto [id, welcomed] : late) {
        stats.timeouts++;
        Refused refused{static_cast<std::uint8_t>(FailCode::TimedOut), welcomed ? "no room joined in time" : "no hello in time"};
        Send(id, refused);
        DropPeer(id, welcomed ? "in no room for " + std::to_string(settings.lobbyIdleTimeoutMs) + " ms" : "no hello within " + std::to_string(settings.helloTimeoutMs) + " ms");
    }
}

// The counters accumulate as events happen, while peers, rooms, players and room bytes are read
// from the current state on each call.
RelayStats RelayCore::Stats() const {
    RelayStats s = stats;
    s.peers = static_cast<int>(peers.size());
    s.rooms = static_cast<int>(rooms.size());
    s.players = 0;
    for (const auto& room : rooms) s.players += static_cast<int>(room->players.size());
    s.roomBytes = totalRoomBytes;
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
    if (!peer.address.empty()) text += " at " + peer.address;
    if (peer.room) text = "actor " + std::to_string(peer.actor) + " of room '" + peer.room->name + "' (" + text + ")";
    return text;
}

// Logs up to 20 lines per window of at least a second and counts the rest, separately for each
// LogLimit. Of 50 warnings in one second, 20 are written and 30 counted. No timer reports the
// count; it is written when the next warning arrives after the window has passed.
void RelayCore::LimitedWarning(LogLimit& limit, const std::string& line) {
    constexpr int kPerSecond = 20;
    const std::uint32_t now = clock();
    if (now - limit.windowStart >= 1000) {
        if (limit.suppressed > 0) Log::Warning("relay: " + std::to_string(limit.suppressed) + " more like the above in the last second, not logged");
        limit.windowStart = now;
        limit.inWindow = 0;
        limit.suppressed = 0;
    }
    if (++limit.inWindow > kPerSecond) {
        limit.suppressed++;
        return;
    }
    Log::Warning(line);
}

// Drops the peer once its count exceeds the limit: with a limit of 3, the fourth bad datagram
// disconnects it. The peer reference may be dead on return, so callers must not touch it again.
void RelayCore::Malformed(Peer& peer, const std::string& reason) {
    stats.malformed++;
    LimitedWarning(malformedLog, "relay: dropped malformed datagram from " + Describe(peer) + ": " + reason);
    if (++peer.malformed > settings.maxMalformedPerPeer) DropPeer(peer.id, "too many malformed datagrams");
}

// Counts and logs a request that is ignored, without telling the client. Fail is the counterpart
// that sends an answer.
void RelayCore::Refuse(const Peer& peer, const std::string& what) {
    stats.refused++;
    LimitedWarning(refusalLog, "relay: refused " + what + " from " + Describe(peer));
}

void RelayCore::RefuseConnection(PeerId id, FailCode code, const std::string& reason, const std::string& log) {
    stats.connectionsRefused++;
    LimitedWarning(connectionLog, "relay: refused " + log);
    Refused refused{static_cast<std::uint8_t>(code), reason};
    Send(id, refused);
    transport.Disconnect(id);
}

// The description is built before OnDisconnect, which erases the peer and may destroy the room
// whose name it quotes. If the transport reports the disconnect as well, OnDisconnect finds no
// peer and returns.
void RelayCore::DropPeer(PeerId id, const std::string& reason) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    LimitedWarning(connectionLog, "relay: disconnecting " + Describe(it->second) + ": " + reason);
    OnDisconnect(id);
    transport.Disconnect(id);
}

void RelayCore::Fail(Peer& peer, Operation op, FailCode code, const std::string& reason) {
    OpFailed failed;
    failed.operation = static_cast<std::uint8_t>(op);
    failed.code = static_cast<std::uint8_t>(code);
    // Reasons can quote a room name chosen by the client, so their length is bounded here.
    failed.reason = reason.substr(0, 256);
    Send(peer.id, failed);
}

// Tests the merge on a copy, so the current table stays as it is whatever the outcome. The update
// must also fit by itself. With a limit of 64, a table of 60 properties and an update adding 10
// new ones is refused.
bool RelayCore::WithinTableLimit(const Peer& peer, const PropertyTable& current, const PropertyTable& update, const char* what) {
    PropertyTable merged = current;
    merged.Merge(update);
    if (static_cast<int>(update.Size()) <= settings.maxPropertiesPerTable && static_cast<int>(merged.Size()) <= settings.maxPropertiesPerTable) return true;
    Refuse(peer, std::string(what) + " over the limit of " + std::to_string(settings.maxPropertiesPerTable) + " properties");
    return false;
}

// ---- sending

void RelayCore::EncodeFailed(const std::string& error) { Log::Error("relay: cannot encode " + error); }

void RelayCore::SendBytes(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery delivery) {
    if (to.empty()) return;
    // Counts one message per recipient, not one per call.
    stats.messagesOut += to.size();
    transport.Send(to, bytes, delivery);
}

// The pointer leads into room.players and goes stale as soon as a player is added or removed.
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

// Returns the actor in control of a view id, or 0 if no such object exists. An object with owner 0
// belongs to the scene and follows whoever is master at the moment.
std::int32_t RelayCore::ControllerOf(const Room& room, std::int32_t viewId) const {
    if (viewId < kFirstInstantiatedViewId) return room.master;  // the scene's authored objects
    auto it = room.objects.find(viewId);
    if (it == room.objects.end()) return 0;
    return it->second.entry.owner != 0 ? it->second.entry.owner : room.master;
}

// An unknown instantiated id gives false, so false does not prove that a player owns the object.
bool RelayCore::IsSceneObject(const Room& room, std::int32_t viewId) const {
    if (viewId < kFirstInstantiatedViewId) return true;
    auto it = room.objects.find(viewId);
    return it != room.objects.end() && it->second.entry.owner == 0;
}

std::vector<std::vector<std::uint8_t>> RelayCore::RoomListPages(const std::string& gameVersion) {
    std::vector<std::vector<std::uint8_t>> out;
    // Joinable rooms first, so that a capped list still offers somewhere to play.
    std::vector<const Room*> listed;
    // The cap spans both passes: with a limit of 100, 90 joinable rooms and 30 others, the list
    // holds the 90 and then 10 of the others.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& room : rooms) {
            if (room->gameVersion != gameVersion || !room->visible) continue;
            const bool joinable = room->open && static_cast<int>(room->players.size()) < room->maxPlayers;
            if (joinable == (pass == 0) && static_cast<int>(listed.size()) < settings.maxListedRooms) listed.push_back(room.get());
        }
    RoomList page;
    std::size_t pageBytes = 0;
    auto flush = [&](bool last) {
        page.last = last;
        std::string error;
        // The page number advances only after a successful encode, so a page that fails leaves no
        // gap in the numbering.
        if (Encode(page, out.emplace_back(), &error)) ++page.page;
        else {
            EncodeFailed(error);
            out.pop_back();
        }
        page.rooms.clear();
        pageBytes = 0;
    };
    for (const Room* room : listed) {
        RoomEntry entry;
        entry.name = room->name;
        entry.playerCount = static_cast<std::uint16_t>(room->players.size());
        entry.maxPlayers = static_cast<std::uint16_t>(room->maxPlayers);
        entry.open = room->open;
        entry.visible = room->visible;
        entry.properties = room->properties.Subset(room->lobbyKeys);
        const std::size_t bytes = WireSizeOf(entry);
        // Closes the page before an entry that would overfill it: entries of 10, 5 and 4 KB give
        // one page of 15 KB and a second of 4 KB. An entry larger than the limit gets a page to
        // itself, because an empty page is never closed here. The sum covers the entries, not the
        // page's own fields.
        if (!page.rooms.empty() && (pageBytes + bytes > kRoomListPageBytes || static_cast<int>(page.rooms.size()) >= kMaxRoomsPerPage)) flush(false);
        pageBytes += bytes;
        page.rooms.push_back(std::move(entry));
    }
    // Runs even when no room is listed, so an empty lobby is also encoded as a page marked last.
    flush(true);
    return out;
}

// ---- handshake and lobby

void RelayCore::Handle(Peer& peer, const Hello& m) {
    if (peer.welcomed) {
        Malformed(peer, "second hello");
        return;
    }
    // Version and hash must both match. The refusal is sent before DropPeer, which disconnects the
    // client and destroys the peer.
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
    // Restarts the idle timer, so the time allowed for joining a room counts from the welcome and
    // not from the connection.
    peer.outsideRoomSince = clock();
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
    // The confirmation goes out before any list. ServeLists is then called directly, so the client
    // need not wait for the next Tick if the budget still has room.
    Send(peer.id, net::JoinedLobby{});
    WantList(peer);
    ServeLists();
}

// A queued list request may remain; ServeLists drops it at no cost when it reaches the front.
void RelayCore::Handle(Peer& peer, const LeaveLobby&) { peer.inLobby = false; }

// ---- rooms

void RelayCore::Handle(Peer& peer, const CreateRoom& m) {
    if (peer.room) return Fail(peer, Operation::CreateRoom, FailCode::Invalid, "already in a room");
    std::string name = m.name.empty() ? "room_" + std::to_string(++roomCounter) : m.name;
    // Names are unique across all game versions, although JoinRoom reports a room of another
    // version as not found.
    if (roomsByName.count(name)) return Fail(peer, Operation::CreateRoom, FailCode::NameTaken, "a room named '" + name + "' exists");
    if (static_cast<int>(rooms.size()) >= settings.maxRooms)
        return Fail(peer, Operation::CreateRoom, FailCode::TooManyRooms, "the server holds its maximum of " + std::to_string(settings.maxRooms) + " rooms");
    if (m.maxPlayers > settings.maxPlayersPerRoom)
        return Fail(peer, Operation::CreateRoom, FailCode::Invalid, "at most " + std::to_string(settings.maxPlayersPerRoom) + " players per room");
    PropertyTable properties;
    properties.Merge(m.properties);  // nulls in a creation mean nothing
    if (static_cast<int>(properties.Size()) > settings.maxPropertiesPerTable)
        return Fail(peer, Operation::CreateRoom, FailCode::Invalid, "too many room properties");
    const std::int64_t propertyBytes = static_cast<std::int64_t>(WireSize(properties));
    // Properties set at creation may take at most half the snapshot budget, which leaves the other
    // half for what the room gathers later.
    if (propertyBytes > settings.maxRoomSnapshotBytes / 2)
        return Fail(peer, Operation::CreateRoom, FailCode::OverBudget, "room properties of " + std::to_string(propertyBytes) + " bytes, over half the room's budget");
    if (totalRoomBytes + propertyBytes > settings.maxTotalRoomBytes)
        return Fail(peer, Operation::CreateRoom, FailCode::OverBudget, "the server's room memory is used up");

    auto room = std::make_unique<Room>();
    room->name = name;
    room->gameVersion = peer.gameVersion;
    room->maxPlayers = m.maxPlayers;
    room->open = m.open;
    room->visible = m.visible;
    room->properties = std::move(properties);
    room->lobbyKeys = m.lobbyKeys;
    room->masterCalls = m.masterCalls;
    room->masterKeys = m.masterKeys;
    // Spreads the rooms' first beats over the window. With a window of 10, phases 0, 1, 2 and 3
    // start 0, 7, 4 and 1 ms from now. The max avoids a modulo by zero when batching is off.
    room->nextFlush = clock() + (roomPhase++ * 7u) % static_cast<std::uint32_t>(std::max(1, settings.streamBatchMs));
    // Up to here the room is known to nobody and no bytes are counted, so a failure can simply let
    // it be destroyed.
    if (!LobbyBytesFit(*room, room->properties))
        return Fail(peer, Operation::CreateRoom, FailCode::OverBudget, "lobby-listed properties over " + std::to_string(settings.maxLobbyBytesPerRoom) + " bytes");
    room->propertyBytes = propertyBytes;
    // Counted before EnterRoom, because a failed entry calls RemoveRoom, which subtracts the
    // room's bytes again.
    totalRoomBytes += propertyBytes;
    Room& ref = *room;
    // The name index and peer.room hold plain pointers. They stay valid when rooms grows or
    // shrinks because the room itself lives on the heap, owned by the unique_ptr.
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

// Covers what is the same for any joiner. EnterRoom adds the joiner's own entry, its actor number,
// its view id range and the created flag.
JoinedRoom RelayCore::MakeSnapshot(const Room& room) const {
    JoinedRoom joined;
    joined.name = room.name;
    joined.maxPlayers = static_cast<std::uint16_t>(room.maxPlayers);
    joined.open = room.open;
    joined.visible = room.visible;
    joined.properties = room.properties;
    joined.lobbyKeys = room.lobbyKeys;
    joined.masterCalls = room.masterCalls;
    joined.masterKeys = room.masterKeys;
    joined.masterActor = room.master;
    for (const auto& p : room.players) joined.players.push_back(PlayerEntry{p.actor, p.properties});
    std::vector<const Object*> objects;
    for (const auto& [id, object] : room.objects) objects.push_back(&object);
    // Objects are sent in the sequence given by their order field, since iterating the container
    // follows its own arrangement instead.
    std::sort(objects.begin(), objects.end(), [](const Object* a, const Object* b) { return a->order < b->order; });
    for (const Object* object : objects) joined.objects.push_back(object->entry);
    return joined;
}

// The caller has already checked that the peer is in no room and that this one may be entered. The
// pending stream batch is flushed first, while the player list does not yet include the newcomer.
void RelayCore::EnterRoom(Peer& peer, Room& room, bool created) {
    FlushStreams(room);
    Player player;
    player.actor = room.nextActor;
    player.peer = peer.id;
    const int block = GrantBlock(room, player.actor);
    // Gives the view id block back and, if nobody is inside, removes the room, as happens when its
    // creator fails to enter. The room may then be gone, so Fail works from the peer and a reason
    // built beforehand. nextActor has not moved yet, so a refused join uses up no actor number.
    auto undo = [&](FailCode code, const std::string& reason) {
        if (block >= 0) room.blockHolder[static_cast<std::size_t>(block)] = 0;
        if (room.players.empty()) RemoveRoom(room);
        Fail(peer, created ? Operation::CreateRoom : Operation::JoinRoom, code, reason);
    };
    if (block < 0) return undo(FailCode::Full, "room '" + room.name + "' has no view ids left");
    if (room.nextActor == kI32Max) return undo(FailCode::Full, "room '" + room.name + "' has used all its actor numbers");
    player.viewBlocks.push_back(block);

    // The whole snapshot is encoded before anything changes, so a join either happens whole or
    // is refused with a reason: never a player the others see and the joiner does not.
    JoinedRoom joined = MakeSnapshot(room);
    joined.created = created;
    joined.localActor = player.actor;
    // The first player to enter becomes master. The snapshot has to say so already, although
    // room.master is set further down.
    joined.masterActor = room.master == 0 ? player.actor : room.master;
    joined.viewIdBase = BlockBase(block);
    joined.viewIdCount = settings.viewIdBlock;
    joined.players.push_back(PlayerEntry{player.actor, {}});
    std::string error;
    // The encoded snapshot stays in the shared scratch buffer until it is sent below. Anything
    // that encodes into scratch in between would overwrite it.
    if (!Encode(joined, scratch, &error) || static_cast<int>(scratch.size()) > settings.maxOutgoingBytes) {
        Log::Error("relay: room '" + room.name + "' cannot be joined: " + (error.empty() ? std::to_string(scratch.size()) + "-byte snapshot" : error));
        return undo(FailCode::Invalid, "the room's state cannot be sent");
    }

    room.nextActor++;
    if (room.master == 0) room.master = player.actor;
    peer.room = &room;
    peer.actor = player.actor;
    peer.inLobby = false;
    player.propertyBytes = static_cast<std::int64_t>(WireSize(player.properties));
    // The same amount is given back in ExitRoom; the two must stay matched or the server-wide
    // total drifts.
    totalRoomBytes += kPlayerEntryBytes + player.propertyBytes;
    room.players.push_back(player);
    SendBytes(std::span<const PeerId>(&peer.id, 1), scratch, JoinedRoom::kDelivery);
    // Buffered calls follow the room's state, in the order they were sent.
    for (const auto& call : room.buffered) SendBytes(std::span<const PeerId>(&peer.id, 1), call.bytes, Delivery::Reliable);

    auto others = PeersOf(room, player.actor);
    SendMany(others, PlayerJoined{player.actor, {}});
    MarkLobbyDirty(room.gameVersion);
}

void RelayCore::Handle(Peer& peer, const LeaveRoom&) {
    if (!peer.room) return Refuse(peer, "leaving a room while in none");
    // By the time LeftRoom is sent the peer is off the player list, so it gets this confirmation
    // and not the PlayerLeft meant for the others.
    ExitRoom(peer);
    Send(peer.id, LeftRoom{});
}

// Shared by a voluntary leave and a lost connection; does nothing for a peer in no room. The
// stream batch is flushed while the leaver is still listed as a player.
void RelayCore::ExitRoom(Peer& peer) {
    Room* roomPtr = peer.room;
    if (!roomPtr) return;
    Room& room = *roomPtr;
    FlushStreams(room);
    const std::int32_t actor = peer.actor;
    peer.room = nullptr;
    peer.actor = 0;
    peer.outsideRoomSince = clock();

    // The leaver's own objects go with it (their calls with them); scene-owned ones stay and
    // follow the master. Then the calls it left on other objects.
    std::vector<std::int32_t> owned;
    // Ids are gathered first because removing an object while iterating over room.objects would
    // upset the loop.
    for (const auto& [id, object] : room.objects)
        if (object.entry.owner == actor) owned.push_back(id);
    for (std::int32_t id : owned) RemoveObject(room, id);
    DropBufferedOfLeaver(room, actor);

    auto it = std::find_if(room.players.begin(), room.players.end(), [&](const Player& p) { return p.actor == actor; });
    const std::size_t index = static_cast<std::size_t>(it - room.players.begin());
    if (it != room.players.end()) {
        ReleaseBlocks(room, *it);
        totalRoomBytes -= kPlayerEntryBytes + it->propertyBytes;
        room.players.erase(it);  // scene objects it created stay: their bytes are the room's now
    }

    // The role passes to the player who moved into the leaver's position, or to the first if the
    // leaver was last. In [1, 2, 3], when 2 leaves from index 1 the master is 3; when 3 leaves
    // from index 2, 2 % 2 is 0 and the master is 1.
    if (room.master == actor) room.master = room.players.empty() ? 0 : room.players[index % room.players.size()].actor;

    if (room.players.empty()) {
        RemoveRoom(room);
        // The room has been destroyed at this point, so nothing below may run.
        return;
    }
    SendMany(PeersOf(room), PlayerLeft{actor, room.master});
    MarkLobbyDirty(room.gameVersion);
}

// The room must still be in rooms, since erasing at the end position is undefined. Its version,
// bytes and name are read before the last line destroys it, and the caller's reference is dead
// afterwards.
void RelayCore::RemoveRoom(Room& room) {
    MarkLobbyDirty(room.gameVersion);
    totalRoomBytes -= RoomBytes(room);
    roomsByName.erase(room.name);
    rooms.erase(std::find_if(rooms.begin(), rooms.end(), [&](const auto& r) { return r.get() == &room; }));
}

} // namespace af::net
