#pragma once
// The relay server's logic: handshake, lobby, rooms, properties, master client, networked
// objects, remote calls, state streams, the authority checks of each and the budgets that keep
// one player from taking the relay's memory or another player's room. It knows nothing of
// sockets: RelayServer feeds it ENet events, the client's offline mode feeds it in-process
// bytes, and the fuzzer feeds it anything. Single-threaded; every call comes from one thread.
//
// Files: RelayCore.cpp (connections, lobby, rooms), RelayRoomOps.cpp (properties, objects,
// calls, streams), RelayBudget.cpp (byte accounting, view-id blocks, the audit).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Protocol.h"
#include "RelaySettings.h"

namespace af::net {

using PeerId = std::uint32_t;

class RelayTransport {
public:
    virtual ~RelayTransport() = default;
    // The same bytes to every listed peer (one packet shared by all of them).
    virtual void Send(std::span<const PeerId> peers, std::span<const std::uint8_t> bytes, Delivery delivery) = 0;
    // Ends a peer's connection after what was sent to it is delivered. The core has already
    // forgotten the peer; a later OnDisconnect for it is ignored.
    virtual void Disconnect(PeerId peer) = 0;
};

class RelayCore {
public:
    using Clock = std::function<std::uint32_t()>;  // server time in ms, wrapping at 2^32

    RelayCore(const RelaySettings& settings, RelayTransport& transport, Clock clock = {});
    ~RelayCore();

    // `address` names where the peer comes from (an IP address); peers of one address share
    // the per-address cap. Empty: no cap (offline mode, tests).
    void OnConnect(PeerId peer, const std::string& address = {});
    void OnReceive(PeerId peer, std::span<const std::uint8_t> bytes);
    void OnDisconnect(PeerId peer);
    // Ends a peer from outside (the transport could not send to it), logged with the reason.
    void Kick(PeerId peer, const std::string& reason);
    // Periodic work: stream batches, coalesced room-list pushes, time-outs. Call often.
    void Tick();

    RelayStats Stats() const;
    std::uint32_t Now() const { return clock(); }
    const RelaySettings& Settings() const { return settings; }

    // What a joiner of the named room would receive now (localActor 0); false if no such room.
    bool Snapshot(const std::string& room, JoinedRoom& out) const;
    // Buffered calls of the named room, as the RpcEvents replayed to a joiner.
    std::vector<RpcEvent> BufferedCalls(const std::string& room) const;
    // Recounts every budget from scratch and checks it against the running totals and the
    // limits; each line found is one broken invariant (none: all well). For tests and the fuzzer.
    std::vector<std::string> Audit() const;

private:
    // A player's entry in a snapshot besides its property table: the actor number.
    static constexpr std::int64_t kPlayerEntryBytes = 4;

    struct Player {
        std::int32_t actor = 0;
        PeerId peer = 0;
        PropertyTable properties;
        std::int64_t propertyBytes = 0;
        std::int64_t objectBytes = 0;      // objects it created that still exist
        std::int64_t bufferedBytes = 0;    // buffered calls it sent that are still kept
        int bufferedCalls = 0;
        std::vector<int> viewBlocks;       // indices of the room's blocks it holds
        std::int64_t Bytes() const { return propertyBytes + objectBytes + bufferedBytes; }
    };
    struct Object {
        ObjectEntry entry;
        std::uint64_t order = 0;
        std::int64_t bytes = 0;
    };
    struct BufferedCall {
        std::int32_t viewId = 0;
        std::int32_t sender = 0;   // 0: kept for the room after its sender left
        bool fromMaster = false;   // sent while the sender was master
        bool pooled = false;       // counted against the room's pool
        std::vector<std::uint8_t> bytes;  // the encoded RpcEvent, replayed as is
    };
    struct Room {
        std::string name;
        std::string gameVersion;
        int maxPlayers = 16;
        bool open = true;
        bool visible = true;
        PropertyTable properties;
        std::int64_t propertyBytes = 0;
        std::vector<std::string> lobbyKeys;
        std::vector<std::string> masterCalls;  // methods only the master may call
        std::vector<std::string> masterKeys;   // room property keys only the master may write
        std::vector<Player> players;  // in join order, which is actor order
        std::int32_t master = 0;
        std::int32_t nextActor = 1;
        std::vector<std::int32_t> blockHolder;  // actor holding each view-id block (0: free)
        std::map<std::int32_t, Object> objects;
        std::int64_t objectBytes = 0;
        std::uint64_t nextObjectOrder = 0;
        std::vector<BufferedCall> buffered;
        std::int64_t bufferedBytes = 0;
        int pooledCalls = 0;
        std::int64_t pooledBytes = 0;
        std::vector<StreamRecord> pendingStreams;
        std::size_t pendingStreamBytes = 0;
        std::uint32_t nextFlush = 0;  // when the room's stream batch leaves next
    };
    struct Peer {
        PeerId id = 0;
        std::string address;
        bool welcomed = false;
        std::string gameVersion;
        bool inLobby = false;
        bool wantsList = false;  // queued for the room list
        Room* room = nullptr;
        std::int32_t actor = 0;
        std::uint32_t connectedAt = 0;
        std::uint32_t outsideRoomSince = 0;
        double tokens = 0;
        std::uint32_t lastRefill = 0;
        int malformed = 0;
    };
    // A log line that an attacker could repeat thousands of times a second is limited to a
    // few a second, with the count of those left out.
    struct LogLimit {
        std::uint32_t windowStart = 0;
        int inWindow = 0;
        std::uint64_t suppressed = 0;
    };

    // message handlers, one per client message
    void Handle(Peer&, const Hello&);
    void Handle(Peer&, const JoinLobby&);
    void Handle(Peer&, const LeaveLobby&);
    void Handle(Peer&, const CreateRoom&);
    void Handle(Peer&, const JoinRoom&);
    void Handle(Peer&, const LeaveRoom&);
    void Handle(Peer&, const SetRoomProps&);
    void Handle(Peer&, const SetRoomState&);
    void Handle(Peer&, const SetPlayerProps&);
    void Handle(Peer&, const Instantiate&);
    void Handle(Peer&, const Destroy&);
    void Handle(Peer&, const Rpc&);
    void Handle(Peer&, const Stream&);
    void Handle(Peer&, const Ping&);
    void Handle(Peer&, const RequestViewIds&);

    void EnterRoom(Peer& peer, Room& room, bool created);
    void ExitRoom(Peer& peer);
    void RemoveRoom(Room& room);
    void RemoveObject(Room& room, std::int32_t viewId);
    void DropBufferedOfLeaver(Room& room, std::int32_t actor);
    void FlushStreams(Room& room);
    std::vector<std::vector<std::uint8_t>> RoomListPages(const std::string& gameVersion);
    void WantList(Peer& peer);
    void ServeLists();
    void MarkLobbyDirty(const std::string& gameVersion) { lobbyDirty[gameVersion] = true; }
    void CheckTimeouts(std::uint32_t now);
    JoinedRoom MakeSnapshot(const Room& room) const;

    // budgets (RelayBudget.cpp)
    struct Cost {
        std::int64_t snapshot = 0;     // more bytes in the room's snapshot
        std::int64_t player = 0;       // more in the player's share
        std::int64_t pooledBytes = 0;  // more in the room's pool of buffered calls
        int pooledCalls = 0;
        std::int64_t buffered = 0;     // more buffered-call bytes in the room
    };
    std::int64_t SnapshotBytes(const Room& room) const;
    std::int64_t RoomBytes(const Room& room) const { return SnapshotBytes(room) + room.bufferedBytes; }
    // Whether the cost fits every budget; refuses (logged, and told to the sender for `op`)
    // when it does not. Costs that shrink always fit.
    bool Admit(Peer& peer, Room& room, const Player* player, const Cost& cost, Operation op, const std::string& what);
    void AddBuffered(Room& room, Player& sender, BufferedCall call);
    void EraseBufferedIf(Room& room, const std::function<bool(const BufferedCall&)>& drop);
    bool LobbyBytesFit(const Room& room, const PropertyTable& merged) const;
    int GrantBlock(Room& room, std::int32_t actor);  // -1: the room's id space is used up
    void ReleaseBlocks(Room& room, Player& player);
    bool HoldsViewId(const Room& room, const Player& player, std::int32_t viewId) const;
    std::int32_t BlockBase(int index) const { return kFirstInstantiatedViewId + index * settings.viewIdBlock; }

    bool TakeToken(Peer& peer);
    void Malformed(Peer& peer, const std::string& reason);
    void Refuse(const Peer& peer, const std::string& what);
    void RefuseConnection(PeerId id, FailCode code, const std::string& reason, const std::string& log);
    void DropPeer(PeerId id, const std::string& reason);
    void Fail(Peer& peer, Operation op, FailCode code, const std::string& reason);
    bool WithinTableLimit(const Peer& peer, const PropertyTable& current, const PropertyTable& update, const char* what);
    void LimitedWarning(LogLimit& limit, const std::string& line);
    std::string Describe(const Peer& peer) const;

    Player* FindPlayer(Room& room, std::int32_t actor);
    std::int32_t ControllerOf(const Room& room, std::int32_t viewId) const;  // 0: no such object
    bool IsSceneObject(const Room& room, std::int32_t viewId) const;
    std::vector<PeerId> PeersOf(const Room& room, std::int32_t exceptActor = 0) const;

    template <class M>
    bool Send(PeerId to, const M& message) { return SendMany(std::span<const PeerId>(&to, 1), message); }
    template <class M>
    bool SendMany(std::span<const PeerId> to, const M& message) {
        if (to.empty()) return true;
        std::string error;
        if (!Encode(message, scratch, &error)) {
            EncodeFailed(error);
            return false;
        }
        SendBytes(to, scratch, M::kDelivery);
        return true;
    }
    void EncodeFailed(const std::string& error);
    void SendBytes(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery delivery);

    RelaySettings settings;
    RelayTransport& transport;
    Clock clock;
    std::unordered_map<PeerId, Peer> peers;
    std::unordered_map<std::string, int> peersPerAddress;
    std::vector<std::unique_ptr<Room>> rooms;  // in creation order: the lobby lists them so
    std::unordered_map<std::string, Room*> roomsByName;
    std::map<std::string, bool> lobbyDirty;
    std::deque<PeerId> listQueue;  // peers waiting for a room list, first asked first served
    std::int64_t listBytesThisWindow = 0;
    std::uint32_t lastLobbyPush = 0;
    std::uint32_t lastStreamFlush = 0;  // the millisecond of the last look at the rooms' beats
    std::uint32_t lastTimeoutScan = 0;
    std::uint64_t roomCounter = 0;
    std::uint32_t roomPhase = 0;  // spreads the rooms' stream beats over the window
    std::int64_t totalRoomBytes = 0;
    RelayStats stats;
    LogLimit connectionLog, refusalLog, malformedLog;
    std::vector<std::uint8_t> scratch;
};

} // namespace af::net
