#pragma once
// The relay server's logic: handshake, lobby, rooms, properties, master client, networked
// objects, remote calls, state streams, and the authority checks of each. It knows nothing of
// sockets: RelayServer feeds it ENet events, the client's offline mode feeds it in-process
// bytes, and the fuzzer feeds it anything. Single-threaded; every call comes from one thread.
#include <cstdint>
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

    void OnConnect(PeerId peer);
    void OnReceive(PeerId peer, std::span<const std::uint8_t> bytes);
    void OnDisconnect(PeerId peer);
    // Periodic work: coalesced room-list pushes, handshake time-outs. Call often (each loop).
    void Tick();

    RelayStats Stats() const;
    std::uint32_t Now() const { return clock(); }
    const RelaySettings& Settings() const { return settings; }

private:
    struct Player {
        std::int32_t actor = 0;
        PeerId peer = 0;
        PropertyTable properties;
        std::vector<std::pair<std::int32_t, std::int32_t>> viewBlocks;  // [base, base + count)
    };
    struct Object {
        ObjectEntry entry;
        std::uint64_t order = 0;
    };
    struct BufferedCall {
        std::int32_t viewId = 0;
        std::vector<std::uint8_t> bytes;  // the encoded RpcEvent, replayed as is
    };
    struct Room {
        std::string name;
        std::string gameVersion;
        int maxPlayers = 16;
        bool open = true;
        bool visible = true;
        PropertyTable properties;
        std::vector<std::string> lobbyKeys;
        std::vector<Player> players;  // in join order, which is actor order
        std::int32_t master = 0;
        std::int32_t nextActor = 1;
        std::int32_t nextViewId = kFirstInstantiatedViewId;
        std::map<std::int32_t, Object> objects;
        std::uint64_t nextObjectOrder = 0;
        std::vector<BufferedCall> buffered;
        std::vector<StreamRecord> pendingStreams;
        std::size_t pendingStreamBytes = 0;
    };
    struct Peer {
        PeerId id = 0;
        bool welcomed = false;
        std::string gameVersion;
        bool inLobby = false;
        Room* room = nullptr;
        std::int32_t actor = 0;
        std::uint32_t connectedAt = 0;
        double tokens = 0;
        std::uint32_t lastRefill = 0;
        int malformed = 0;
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
    void RemoveObject(Room& room, std::int32_t viewId);
    void FlushStreams(Room& room);
    void SendRoomList(const std::string& gameVersion, std::span<const PeerId> to);
    void MarkLobbyDirty(const std::string& gameVersion) { lobbyDirty[gameVersion] = true; }

    bool TakeToken(Peer& peer);
    void Malformed(Peer& peer, const std::string& reason);
    void Refuse(const Peer& peer, const std::string& what);
    void DropPeer(PeerId id, const std::string& reason);
    void Fail(Peer& peer, Operation op, FailCode code, const std::string& reason);
    bool WithinTableLimit(const Peer& peer, const PropertyTable& current, const PropertyTable& update, const char* what);
    std::string Describe(const Peer& peer) const;

    Player* FindPlayer(Room& room, std::int32_t actor);
    std::int32_t ControllerOf(const Room& room, std::int32_t viewId) const;  // 0: no such object
    std::vector<PeerId> PeersOf(const Room& room, std::int32_t exceptActor = 0) const;

    template <class M>
    void Send(PeerId to, const M& message) { SendMany(std::span<const PeerId>(&to, 1), message); }
    template <class M>
    void SendMany(std::span<const PeerId> to, const M& message);
    void SendBytes(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery delivery);

    RelaySettings settings;
    RelayTransport& transport;
    Clock clock;
    std::unordered_map<PeerId, Peer> peers;
    std::vector<std::unique_ptr<Room>> rooms;  // in creation order: the lobby lists them so
    std::unordered_map<std::string, Room*> roomsByName;
    std::map<std::string, bool> lobbyDirty;
    std::uint32_t lastLobbyPush = 0;
    std::uint32_t lastStreamFlush = 0;
    std::uint64_t roomCounter = 0;
    RelayStats stats;
    std::vector<std::uint8_t> scratch;
};

} // namespace af::net
