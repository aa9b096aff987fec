// RelayCore's handling of what happens inside a room: properties, objects, view ids, remote
// calls and state streams, each with its authority check and its budget.
#include <algorithm>

#include "RelayCore.h"
#include "platform/engine/Log.h"

namespace af::net {
namespace {

// Exact, case-sensitive match by linear scan. An empty list matches nothing, so a room that names
// no master calls or keys restricts none.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Kept per buffered call besides its bytes (the record around them).
constexpr std::int64_t kBufferedOverhead = 16;

} // namespace

// ---- properties

void RelayCore::Handle(Peer& peer, const SetRoomProps& m) {
    if (!peer.room) return Refuse(peer, "room properties while in no room");
    Room& room = *peer.room;
    // One restricted key refuses the whole update, its unrestricted keys included, and nothing has
    // been changed by then. The master skips the scan.
    if (peer.actor != room.master)
        for (const auto& [key, value] : m.properties.Entries())
            if (Contains(room.masterKeys, key)) {
                Refuse(peer, "writing the master's room property '" + key + "' by a client that is not the master");
                return Fail(peer, Operation::SetRoomProperties, FailCode::NotAllowed, "only the master writes '" + key + "'");
            }
    if (!WithinTableLimit(peer, room.properties, m.properties, "room properties"))
        return Fail(peer, Operation::SetRoomProperties, FailCode::OverBudget, "over the limit of " + std::to_string(settings.maxPropertiesPerTable) + " properties");
    // Compare-and-set: each expected value must still hold, and an empty expected value means the
    // key must be absent. If two clients both expect turn=3 and write turn=4, the first succeeds
    // and the second finds 4 and gets ConditionFailed. Calls come from one thread, so nothing can
    // slip in between this test and the write below.
    for (const auto& [key, expected] : m.expected.Entries()) {
        const NetValue* current = room.properties.Find(key);
        const bool holds = current ? *current == expected : std::holds_alternative<std::monostate>(expected);
        if (!holds) return Fail(peer, Operation::SetRoomProperties, FailCode::ConditionFailed, "property '" + key + "' no longer holds the expected value");
    }
    // The merge is done on a copy, because the budgets are judged on the resulting table and a
    // refusal must leave the room as it was.
    PropertyTable merged = room.properties;
    merged.Merge(m.properties);
    const std::int64_t bytes = static_cast<std::int64_t>(WireSize(merged));
    bool lobbyChanged = false;
    // Only a write to a lobby-listed key needs the lobby size check and a new room list; other
    // writes skip both.
    for (const auto& entry : m.properties.Entries()) lobbyChanged = lobbyChanged || Contains(room.lobbyKeys, entry.first);
    if (lobbyChanged && !LobbyBytesFit(room, merged)) {
        Refuse(peer, "lobby-listed room properties over " + std::to_string(settings.maxLobbyBytesPerRoom) + " bytes");
        return Fail(peer, Operation::SetRoomProperties, FailCode::OverBudget, "lobby-listed properties over " + std::to_string(settings.maxLobbyBytesPerRoom) + " bytes");
    }
    // The cost is the difference in size, charged to the room alone since no player is passed. A
    // table going from 300 to 340 bytes costs 40; one going from 300 to 250 costs -50, and a
    // shrinking cost is admitted even in a full room.
    if (!Admit(peer, room, nullptr, Cost{bytes - room.propertyBytes, 0, 0, 0}, Operation::SetRoomProperties, "room properties")) return;
    // The relay's total must take the difference before propertyBytes is overwritten; in the other
    // order the difference would be zero and the total would drift from the room's own count.
    totalRoomBytes += bytes - room.propertyBytes;
    room.propertyBytes = bytes;
    room.properties = std::move(merged);
    // Only the changed entries go out, not the merged table. The writer is among the receivers,
    // unlike with objects and calls, so it too learns of the change from the relay.
    SendMany(PeersOf(room), RoomPropsChanged{peer.actor, m.properties});
    if (lobbyChanged) MarkLobbyDirty(room.gameVersion);
}

void RelayCore::Handle(Peer& peer, const SetRoomState& m) {
    if (!peer.room) return Refuse(peer, "room state while in no room");
    Room& room = *peer.room;
    // The master is the only one who may change either flag. Both are written together, so a
    // request must carry the current value of the flag it does not mean to change.
    if (peer.actor != room.master) return Refuse(peer, std::string("closing or hiding the room (open=") + (m.open ? "1" : "0") + ", visible=" + (m.visible ? "1" : "0") + ") by a client that is not the master");
    room.open = m.open;
    room.visible = m.visible;
    SendMany(PeersOf(room), RoomStateChanged{peer.actor, m.open, m.visible});
    MarkLobbyDirty(room.gameVersion);
}

void RelayCore::Handle(Peer& peer, const SetPlayerProps& m) {
    if (!peer.room) return Refuse(peer, "player properties while in no room");
    Room& room = *peer.room;
    // A player writes only its own table; the master has no exception here.
    if (m.actor != peer.actor) return Refuse(peer, "writing the player properties of actor " + std::to_string(m.actor));
    Player* player = FindPlayer(room, peer.actor);
    if (!player) return;
    if (!WithinTableLimit(peer, player->properties, m.properties, "player properties"))
        return Fail(peer, Operation::SetPlayerProperties, FailCode::OverBudget, "over the limit of " + std::to_string(settings.maxPropertiesPerTable) + " properties");
    PropertyTable merged = player->properties;
    merged.Merge(m.properties);
    const std::int64_t bytes = static_cast<std::int64_t>(WireSize(merged));
    const std::int64_t delta = bytes - player->propertyBytes;
    // The same difference counts twice: towards the room's snapshot, which carries the table to
    // joiners, and towards this player's own share.
    if (!Admit(peer, room, player, Cost{delta, delta, 0, 0}, Operation::SetPlayerProperties, "player properties")) return;
    totalRoomBytes += delta;
    player->propertyBytes = bytes;
    player->properties = std::move(merged);
    SendMany(PeersOf(room), PlayerPropsChanged{peer.actor, m.properties});
}

// ---- networked objects

void RelayCore::Handle(Peer& peer, const Instantiate& m) {
    if (!peer.room) return Refuse(peer, "instantiation while in no room");
    Room& room = *peer.room;
    Player* player = FindPlayer(room, peer.actor);
    if (!player) return;
    // The id must come from a block granted to this player, so two clients cannot pick the same
    // one. This holds for scene objects as well: the master uses ids from its own blocks.
    if (!HoldsViewId(room, *player, m.viewId)) return Refuse(peer, "instantiating with view id " + std::to_string(m.viewId) + " not granted to it");
    if (room.objects.count(m.viewId)) return Refuse(peer, "instantiating with view id " + std::to_string(m.viewId) + " already in use");
    if (m.sceneOwned && peer.actor != room.master) return Refuse(peer, "instantiating a scene object by a client that is not the master");
    if (static_cast<int>(room.objects.size()) >= settings.maxObjectsPerRoom) {
        Refuse(peer, "instantiation over the room's object limit of " + std::to_string(settings.maxObjectsPerRoom));
        return Fail(peer, Operation::Instantiate, FailCode::OverBudget, "the room holds its maximum of objects");
    }
    Object object;
    // A scene object gets owner 0 but keeps its creator. If actor 7 is master and makes one, the
    // owner is 0 and the creator 7, so its bytes are charged to player 7 and RemoveObject can
    // credit them back there.
    object.entry = ObjectEntry{m.viewId, m.sceneOwned ? 0 : peer.actor, m.templatePath, m.position, m.rotation, m.group, m.data, peer.actor};
    object.bytes = static_cast<std::int64_t>(WireSizeOf(object.entry));
    if (!Admit(peer, room, player, Cost{object.bytes, object.bytes, 0, 0}, Operation::Instantiate, "instantiating '" + m.templatePath + "'")) return;
    // The map sorts by view id, so the order of creation is kept apart. The number is taken only
    // after admission, so a refused object uses none up.
    object.order = room.nextObjectOrder++;
    room.objectBytes += object.bytes;
    player->objectBytes += object.bytes;
    totalRoomBytes += object.bytes;
    Instantiated event;
    // The entry is copied into the event before the object is moved into the map; afterwards its
    // strings and data would be gone.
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

// Undoes the accounting of Instantiate and drops the object, but tells no client; the caller does
// that. An unknown id is ignored. A creator who has left has no share to credit, while the room
// and relay totals still shrink.
void RelayCore::RemoveObject(Room& room, std::int32_t viewId) {
    auto it = room.objects.find(viewId);
    if (it == room.objects.end()) return;
    const std::int64_t bytes = it->second.bytes;
    room.objectBytes -= bytes;
    totalRoomBytes -= bytes;
    if (Player* creator = FindPlayer(room, it->second.entry.creator)) creator->objectBytes -= bytes;
    room.objects.erase(it);
    // Calls kept for this object go with it; otherwise a joiner would be replayed calls on a view
    // that its snapshot does not contain.
    EraseBufferedIf(room, [&](const BufferedCall& call) { return call.viewId == viewId; });
}

void RelayCore::Handle(Peer& peer, const RequestViewIds&) {
    if (!peer.room) return Refuse(peer, "view ids while in no room");
    Room& room = *peer.room;
    Player* player = FindPlayer(room, peer.actor);
    if (!player) return;
    if (static_cast<int>(player->viewBlocks.size()) >= settings.maxViewIdBlocksPerPlayer) {
        Refuse(peer, "more view ids than its limit of " + std::to_string(settings.maxViewIdBlocksPerPlayer) + " blocks");
        return Fail(peer, Operation::RequestViewIds, FailCode::OverBudget, "no more view ids for one player");
    }
    const int block = GrantBlock(room, peer.actor);
    if (block < 0) {
        Refuse(peer, "view ids: the room has used them all");
        return Fail(peer, Operation::RequestViewIds, FailCode::Full, "the room has no view ids left");
    }
    // The limit check above counts this list, so a granted block must be recorded here before the
    // next request.
    player->viewBlocks.push_back(block);
    // A grant is a first id and a count. With blocks of 100 ids, block 2 starts 200 above
    // kFirstInstantiatedViewId and ends at 299 above it.
    Send(peer.id, ViewIdGrant{BlockBase(block), settings.viewIdBlock});
}

// ---- calls and streams

void RelayCore::Handle(Peer& peer, const Rpc& m) {
    if (!peer.room) return Refuse(peer, "remote call '" + m.method + "' while in no room");
    Room& room = *peer.room;
    const bool isMaster = peer.actor == room.master;
    if (!isMaster && Contains(room.masterCalls, m.method)) {
        Refuse(peer, "master-only call '" + m.method + "' by a client that is not the master");
        return Fail(peer, Operation::RemoteCall, FailCode::NotAllowed, "only the master calls '" + m.method + "'");
    }
    if (ControllerOf(room, m.viewId) == 0) return;  // the object is gone: a late call, not a fault
    const auto target = static_cast<RpcTarget>(m.target);
    RpcEvent event{m.viewId, m.method, peer.actor, clock(), m.args};
    std::string error;
    // The event is encoded once and the bytes serve for both sending and buffering. Every SendMany
    // encodes into the same scratch, so no other message may be sent between here and the
    // SendBytes that uses it; the failure paths below may overwrite it because they return at
    // once.
    if (!Encode(event, scratch, &error)) return Refuse(peer, "remote call: " + error);

    if (target == RpcTarget::Player) {
        Player* to = FindPlayer(room, m.targetActor);
        if (!to) return;  // the player left meanwhile
        // A call to one player goes to that player alone and is never buffered, even if the sender
        // targets itself.
        SendBytes(std::span<const PeerId>(&to->peer, 1), scratch, Delivery::Reliable);
        return;
    }
    if (target == RpcTarget::AllBuffered || target == RpcTarget::OthersBuffered) {
        Player* player = FindPlayer(room, peer.actor);
        if (!player) return;
        // An encoded call of 84 bytes counts as 100. A non-master pays that from its own share,
        // the room's pool and the room's buffered bytes; the master pays it from the first and
        // last only.
        const std::int64_t bytes = static_cast<std::int64_t>(scratch.size()) + kBufferedOverhead;
        const std::string what = "buffered call '" + m.method + "'";
        if (player->bufferedCalls >= settings.maxBufferedCallsPerPlayer) {
            Refuse(peer, what + " over its quota of " + std::to_string(settings.maxBufferedCallsPerPlayer) + " buffered calls");
            return Fail(peer, Operation::RemoteCall, FailCode::OverBudget, "over the quota of buffered calls");
        }
        // The master's calls never meet the room's pool: a room the others filled still takes them.
        if (!Admit(peer, room, player, Cost{0, bytes, isMaster ? 0 : bytes, isMaster ? 0 : 1, bytes}, Operation::RemoteCall, what)) return;
        // The bytes are copied, so scratch is still whole for the send below. The pooled flag
        // records how the call was charged, which must not be worked out later from who is master,
        // since that can change.
        AddBuffered(room, *player, BufferedCall{m.viewId, peer.actor, isMaster, !isMaster, scratch});
    }
    // The sender of an All call has run it already.
    SendBytes(PeersOf(room, peer.actor), scratch, Delivery::Reliable);
}

void RelayCore::Handle(Peer& peer, const Stream& m) {
    if (!peer.room) return Refuse(peer, "state stream while in no room");
    Room& room = *peer.room;
    const std::int32_t controller = ControllerOf(room, m.viewId);
    if (controller == 0) return;  // the object is gone
    // Only the controller may stream a view, so one client cannot move another's object.
    if (controller != peer.actor) return Refuse(peer, "state stream for view " + std::to_string(m.viewId) + " that it does not control");
    if (settings.streamBatchMs <= 0) {
        SendMany(PeersOf(room, peer.actor), StreamEvent{m.viewId, peer.actor, m.sequence, m.payload});
        return;
    }
    room.pendingStreams.push_back(StreamRecord{m.viewId, peer.actor, m.sequence, m.payload});
    // Each record counts 12 bytes besides its payload, so a 100-byte payload adds 112 and even
    // empty payloads bring the batch nearer its limit.
    room.pendingStreamBytes += 12 + m.payload.size();
    // A batch that fills up leaves early; the record count bounds it when payloads are tiny.
    if (room.pendingStreamBytes >= static_cast<std::size_t>(kStreamBatchBytes) || room.pendingStreams.size() >= 256) FlushStreams(room);
}

// Sends the waiting records as one message in arrival order and leaves the room's list empty,
// whether or not the message could be encoded.
void RelayCore::FlushStreams(Room& room) {
    if (room.pendingStreams.empty()) return;
    StreamBatch batch;
    batch.records.swap(room.pendingStreams);
    room.pendingStreamBytes = 0;
    // Everyone gets the same batch, so senders receive their own records back; each record carries
    // its sender's actor number to tell them apart.
    SendMany(PeersOf(room), batch);
    // Hand the buffer back so that the next interval does not allocate again.
    batch.records.clear();
    room.pendingStreams.swap(batch.records);
}

// Answered in or out of a room. The client's own time is returned unchanged beside the server's,
// so the client can work out both the round trip and the clock offset.
void RelayCore::Handle(Peer& peer, const Ping& m) { Send(peer.id, Pong{m.clientTime, clock()}); }

} // namespace af::net
