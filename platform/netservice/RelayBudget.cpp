// RelayCore's bookkeeping: the byte budgets of rooms, players and the server, the room's pool
// of buffered calls, the view-id blocks, and the audit that recounts all of them.
#include <algorithm>

#include "RelayCore.h"
#include "platform/engine/Log.h"

namespace af::net {
namespace {

constexpr std::int64_t kBufferedOverhead = 16;  // as in RelayRoomOps.cpp

template <class T>
T Clamp(T value, T lo, T hi) {
    return std::min(std::max(value, lo), hi);
}

} // namespace

RelaySettings RelaySettings::Clamped() const {
    RelaySettings s = *this;
    s.maxMessageBytes = Clamp(s.maxMessageBytes, 64, 1 << 20);
    s.maxPropertiesPerTable = Clamp(s.maxPropertiesPerTable, 1, kMaxTableEntries);
    s.maxPlayersPerRoom = Clamp(s.maxPlayersPerRoom, 1, kMaxPlayersCap);
    s.maxRooms = Clamp(s.maxRooms, 1, 1000000);
    s.maxObjectsPerRoom = Clamp(s.maxObjectsPerRoom, 0, kMaxObjects);
    s.maxListedRooms = Clamp(s.maxListedRooms, 0, 1000000);
    s.maxLobbyBytesPerRoom = Clamp(s.maxLobbyBytesPerRoom, 0, 16 * 1024);
    s.maxRoomSnapshotBytes = Clamp(s.maxRoomSnapshotBytes, 4 * 1024, 8 * 1024 * 1024);
    s.maxPlayerBytes = Clamp(s.maxPlayerBytes, 1024, 8 * 1024 * 1024);
    s.maxTotalRoomBytes = Clamp<std::int64_t>(s.maxTotalRoomBytes, 1 << 20, 64LL << 30);
    // A join's message carries the snapshot and the room's names around it.
    s.maxOutgoingBytes = Clamp(s.maxOutgoingBytes, s.maxRoomSnapshotBytes + 32 * 1024, 16 * 1024 * 1024);
    s.maxBufferedCallsPerRoom = Clamp(s.maxBufferedCallsPerRoom, 0, 1 << 20);
    s.maxBufferedBytesPerRoom = Clamp(s.maxBufferedBytesPerRoom, 0, 64 * 1024 * 1024);
    s.maxBufferedCallsPerPlayer = Clamp(s.maxBufferedCallsPerPlayer, 0, 1 << 20);
    s.viewIdBlock = Clamp(s.viewIdBlock, 16, 1 << 20);
    s.viewIdBlocksPerRoom = Clamp(s.viewIdBlocksPerRoom, 1, static_cast<int>((kI32Max - kFirstInstantiatedViewId) / s.viewIdBlock));
    s.maxViewIdBlocksPerPlayer = Clamp(s.maxViewIdBlocksPerPlayer, 1, s.viewIdBlocksPerRoom);
    s.maxPeers = Clamp(s.maxPeers, 1, 4095);
    s.maxPeersPerAddress = Clamp(s.maxPeersPerAddress, 1, 4095);
    s.helloTimeoutMs = Clamp(s.helloTimeoutMs, 100, 600000);
    s.lobbyIdleTimeoutMs = Clamp(s.lobbyIdleTimeoutMs, 1000, 86400000);
    s.maxHandshakes = Clamp(s.maxHandshakes, 1, 4095);
    s.maxHandshakesPerAddress = Clamp(s.maxHandshakesPerAddress, 1, 4095);
    s.handshakeTimeoutMs = Clamp(s.handshakeTimeoutMs, 500, 60000);
    s.floodMessagesPerSecond = Clamp(s.floodMessagesPerSecond, 1, 1 << 24);
    s.floodBurst = Clamp(s.floodBurst, 1, 1 << 24);
    s.maxMalformedPerPeer = Clamp(s.maxMalformedPerPeer, 0, 1 << 20);
    s.lobbyPushIntervalMs = Clamp(s.lobbyPushIntervalMs, 10, 60000);
    s.lobbyBytesPerSecond = Clamp(s.lobbyBytesPerSecond, 64 * 1024, 1 << 30);
    s.streamBatchMs = Clamp(s.streamBatchMs, 0, 1000);
    return s;
}

// ---- byte budgets

std::int64_t RelayCore::SnapshotBytes(const Room& room) const {
    std::int64_t bytes = room.propertyBytes + room.objectBytes;
    for (const auto& player : room.players) bytes += kPlayerEntryBytes + player.propertyBytes;
    return bytes;
}

bool RelayCore::Admit(Peer& peer, Room& room, const Player* player, const Cost& cost, Operation op, const std::string& what) {
    std::string over;
    if (cost.snapshot > 0 && SnapshotBytes(room) + cost.snapshot > settings.maxRoomSnapshotBytes)
        over = "the room's budget of " + std::to_string(settings.maxRoomSnapshotBytes) + " bytes";
    else if (player && cost.player > 0 && player->Bytes() + cost.player > settings.maxPlayerBytes)
        over = "the player's budget of " + std::to_string(settings.maxPlayerBytes) + " bytes";
    else if (cost.pooledCalls > 0 && room.pooledCalls + cost.pooledCalls > settings.maxBufferedCallsPerRoom)
        over = "the room's limit of " + std::to_string(settings.maxBufferedCallsPerRoom) + " buffered calls";
    else if (cost.pooledBytes > 0 && room.pooledBytes + cost.pooledBytes > settings.maxBufferedBytesPerRoom)
        over = "the room's budget of " + std::to_string(settings.maxBufferedBytesPerRoom) + " bytes of buffered calls";
    else if (cost.snapshot + cost.buffered > 0 && totalRoomBytes + cost.snapshot + cost.buffered > settings.maxTotalRoomBytes)
        over = "the server's budget of " + std::to_string(settings.maxTotalRoomBytes) + " bytes for all rooms";
    if (over.empty()) return true;
    Refuse(peer, what + " over " + over);
    Fail(peer, op, FailCode::OverBudget, what + " over " + over);
    return false;
}

bool RelayCore::LobbyBytesFit(const Room& room, const PropertyTable& merged) const {
    if (room.lobbyKeys.empty()) return true;
    return static_cast<int>(WireSize(merged.Subset(room.lobbyKeys))) <= settings.maxLobbyBytesPerRoom;
}

void RelayCore::AddBuffered(Room& room, Player& sender, BufferedCall call) {
    const std::int64_t bytes = static_cast<std::int64_t>(call.bytes.size()) + kBufferedOverhead;
    room.bufferedBytes += bytes;
    totalRoomBytes += bytes;
    sender.bufferedBytes += bytes;
    sender.bufferedCalls++;
    if (call.pooled) {
        room.pooledBytes += bytes;
        room.pooledCalls++;
    }
    room.buffered.push_back(std::move(call));
}

void RelayCore::EraseBufferedIf(Room& room, const std::function<bool(const BufferedCall&)>& drop) {
    std::erase_if(room.buffered, [&](const BufferedCall& call) {
        if (!drop(call)) return false;
        const std::int64_t bytes = static_cast<std::int64_t>(call.bytes.size()) + kBufferedOverhead;
        room.bufferedBytes -= bytes;
        totalRoomBytes -= bytes;
        if (call.pooled) {
            room.pooledBytes -= bytes;
            room.pooledCalls--;
        }
        if (call.sender != 0)
            if (Player* sender = FindPlayer(room, call.sender)) {
                sender->bufferedBytes -= bytes;
                sender->bufferedCalls--;
            }
        return true;
    });
}

// A leaver's buffered calls go, but for those it sent as master to scene objects: they are the
// room's state (the round was started) and stay for later joiners, within the room's pool.
void RelayCore::DropBufferedOfLeaver(Room& room, std::int32_t actor) {
    Player* leaver = FindPlayer(room, actor);
    int dropped = 0;
    for (auto& call : room.buffered) {
        if (call.sender != actor || !call.fromMaster || !IsSceneObject(room, call.viewId)) continue;
        const std::int64_t bytes = static_cast<std::int64_t>(call.bytes.size()) + kBufferedOverhead;
        if (!call.pooled) {
            if (room.pooledCalls + 1 > settings.maxBufferedCallsPerRoom || room.pooledBytes + bytes > settings.maxBufferedBytesPerRoom) continue;  // dropped below
            call.pooled = true;
            room.pooledCalls++;
            room.pooledBytes += bytes;
        }
        call.sender = 0;  // the room's now
        if (leaver) {
            leaver->bufferedBytes -= bytes;
            leaver->bufferedCalls--;
        }
    }
    EraseBufferedIf(room, [&](const BufferedCall& call) {
        const bool drop = call.sender == actor;
        dropped += drop;
        return drop;
    });
    if (dropped > 0) Log::Info("relay: dropped " + std::to_string(dropped) + " buffered calls of actor " + std::to_string(actor) + " leaving room '" + room.name + "'");
}

// ---- view ids

int RelayCore::GrantBlock(Room& room, std::int32_t actor) {
    auto inUse = [&](int index) {
        const std::int32_t base = BlockBase(index);
        auto it = room.objects.lower_bound(base);
        return it != room.objects.end() && it->first < base + settings.viewIdBlock;
    };
    for (std::size_t i = 0; i < room.blockHolder.size(); ++i)
        if (room.blockHolder[i] == 0 && !inUse(static_cast<int>(i))) {
            room.blockHolder[i] = actor;
            return static_cast<int>(i);
        }
    if (static_cast<int>(room.blockHolder.size()) >= settings.viewIdBlocksPerRoom) return -1;
    room.blockHolder.push_back(actor);
    return static_cast<int>(room.blockHolder.size()) - 1;
}

void RelayCore::ReleaseBlocks(Room& room, Player& player) {
    for (int index : player.viewBlocks) room.blockHolder[static_cast<std::size_t>(index)] = 0;
    player.viewBlocks.clear();
}

bool RelayCore::HoldsViewId(const Room& room, const Player& player, std::int32_t viewId) const {
    if (viewId < kFirstInstantiatedViewId) return false;
    const std::int64_t index = (static_cast<std::int64_t>(viewId) - kFirstInstantiatedViewId) / settings.viewIdBlock;
    return index < static_cast<std::int64_t>(room.blockHolder.size()) && room.blockHolder[static_cast<std::size_t>(index)] == player.actor;
}

// ---- introspection

bool RelayCore::Snapshot(const std::string& name, JoinedRoom& out) const {
    auto it = roomsByName.find(name);
    if (it == roomsByName.end()) return false;
    out = MakeSnapshot(*it->second);
    return true;
}

std::vector<RpcEvent> RelayCore::BufferedCalls(const std::string& name) const {
    std::vector<RpcEvent> out;
    auto it = roomsByName.find(name);
    if (it == roomsByName.end()) return out;
    for (const auto& call : it->second->buffered) {
        ServerMessage m;
        std::string error;
        if (Decode(call.bytes, m, error))
            if (auto* event = std::get_if<RpcEvent>(&m)) out.push_back(*event);
    }
    return out;
}

std::vector<std::string> RelayCore::Audit() const {
    auto Present = [](const Room& room, std::int32_t actor) {
        return std::any_of(room.players.begin(), room.players.end(), [&](const Player& p) { return p.actor == actor; });
    };
    std::vector<std::string> broken;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) broken.push_back(what);
    };
    std::int64_t total = 0;
    for (const auto& roomPtr : rooms) {
        const Room& room = *roomPtr;
        const std::string r = "room '" + room.name + "': ";
        check(!room.players.empty(), r + "kept with no players");
        check(roomsByName.count(room.name) && roomsByName.at(room.name) == &room, r + "not in the name index");
        check(room.propertyBytes == static_cast<std::int64_t>(WireSize(room.properties)), r + "property bytes miscounted");
        check(static_cast<int>(room.properties.Size()) <= settings.maxPropertiesPerTable, r + "over the property count");
        check(LobbyBytesFit(room, room.properties), r + "lobby bytes over budget");
        check(room.players.empty() || Present(room, room.master), r + "master " + std::to_string(room.master) + " is not a player");
        check(static_cast<int>(room.players.size()) <= room.maxPlayers, r + "over its player count");
        check(static_cast<int>(room.blockHolder.size()) <= settings.viewIdBlocksPerRoom, r + "past its view-id space");
        std::int64_t objectBytes = 0;
        for (const auto& [id, object] : room.objects) {
            objectBytes += object.bytes;
            check(object.bytes == static_cast<std::int64_t>(WireSizeOf(object.entry)), r + "object bytes miscounted");
            const std::int64_t index = (static_cast<std::int64_t>(id) - kFirstInstantiatedViewId) / settings.viewIdBlock;
            check(id >= kFirstInstantiatedViewId && index < static_cast<std::int64_t>(room.blockHolder.size()), r + "object " + std::to_string(id) + " outside the id space");
            if (index >= 0 && index < static_cast<std::int64_t>(room.blockHolder.size())) {
                const std::int32_t holder = room.blockHolder[static_cast<std::size_t>(index)];
                check(holder == 0 || holder == object.entry.creator, r + "object " + std::to_string(id) + " in a block held by another player");
            }
            check(object.entry.owner == 0 || Present(room, object.entry.owner), r + "object " + std::to_string(id) + " of a departed owner");
        }
        check(objectBytes == room.objectBytes, r + "object bytes miscounted");
        check(static_cast<int>(room.objects.size()) <= settings.maxObjectsPerRoom, r + "over the object count");
        std::int64_t bufferedBytes = 0, pooledBytes = 0;
        int pooledCalls = 0;
        std::map<std::int32_t, std::pair<int, std::int64_t>> perSender;
        for (const auto& call : room.buffered) {
            const std::int64_t bytes = static_cast<std::int64_t>(call.bytes.size()) + kBufferedOverhead;
            bufferedBytes += bytes;
            if (call.pooled) {
                pooledBytes += bytes;
                pooledCalls++;
            }
            if (call.sender != 0) {
                perSender[call.sender].first++;
                perSender[call.sender].second += bytes;
                check(Present(room, call.sender), r + "buffered call of departed actor " + std::to_string(call.sender));
            } else {
                check(call.pooled && call.fromMaster && IsSceneObject(room, call.viewId), r + "a kept call that is not a master's scene call in the pool");
            }
            check(call.viewId < kFirstInstantiatedViewId || room.objects.count(call.viewId), r + "buffered call for a removed object");
        }
        check(bufferedBytes == room.bufferedBytes, r + "buffered bytes miscounted");
        check(pooledBytes == room.pooledBytes && pooledCalls == room.pooledCalls, r + "pool miscounted");
        check(room.pooledCalls <= settings.maxBufferedCallsPerRoom && room.pooledBytes <= settings.maxBufferedBytesPerRoom, r + "pool over its limits");
        for (const auto& player : room.players) {
            const std::string p = r + "actor " + std::to_string(player.actor) + ": ";
            check(player.propertyBytes == static_cast<std::int64_t>(WireSize(player.properties)), p + "property bytes miscounted");
            std::int64_t created = 0;
            for (const auto& [id, object] : room.objects)
                if (object.entry.creator == player.actor) created += object.bytes;
            check(created == player.objectBytes, p + "object bytes miscounted");
            const auto sent = perSender.count(player.actor) ? perSender.at(player.actor) : std::pair<int, std::int64_t>{0, 0};
            check(sent.first == player.bufferedCalls && sent.second == player.bufferedBytes, p + "buffered calls miscounted");
            check(player.Bytes() <= settings.maxPlayerBytes, p + "over the player's budget");
            check(player.bufferedCalls <= settings.maxBufferedCallsPerPlayer, p + "over the buffered-call quota");
            check(static_cast<int>(player.viewBlocks.size()) <= settings.maxViewIdBlocksPerPlayer, p + "holds too many view-id blocks");
            for (int index : player.viewBlocks)
                check(index >= 0 && index < static_cast<int>(room.blockHolder.size()) && room.blockHolder[static_cast<std::size_t>(index)] == player.actor, p + "a block it holds is not marked so");
            auto peer = peers.find(player.peer);
            check(peer != peers.end() && peer->second.room == &room && peer->second.actor == player.actor, p + "its peer is not in the room");
        }
        for (std::size_t i = 0; i < room.blockHolder.size(); ++i)
            check(room.blockHolder[i] == 0 || Present(room, room.blockHolder[i]), r + "block " + std::to_string(i) + " held by a departed actor");
        check(SnapshotBytes(room) <= settings.maxRoomSnapshotBytes, r + "snapshot over budget");
        total += RoomBytes(room);
    }
    check(total == totalRoomBytes, "room bytes miscounted: " + std::to_string(totalRoomBytes) + " counted, " + std::to_string(total) + " held");
    check(totalRoomBytes <= settings.maxTotalRoomBytes, "the server's room bytes over budget");
    check(static_cast<int>(peers.size()) <= settings.maxPeers, "more peers than the server's maximum");
    std::unordered_map<std::string, int> addresses;
    for (const auto& entry : peers) {
        const Peer& peer = entry.second;
        if (!peer.address.empty()) addresses[peer.address]++;
        if (peer.room) check(std::any_of(rooms.begin(), rooms.end(), [&](const auto& r) { return r.get() == peer.room; }), "peer " + std::to_string(entry.first) + " in a removed room");
    }
    check(addresses == peersPerAddress, "connections per address miscounted");
    for (const auto& [address, count] : addresses) check(count <= settings.maxPeersPerAddress, "over the per-address cap at " + address);
    return broken;
}

} // namespace af::net
