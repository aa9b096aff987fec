#pragma once
// The relay's limits, each a setting with its default (armorfall-relay exposes the common ones as
// options). Clamped() brings any value into the range the relay can honour, so a setting from an
// option or a file never turns a limit off by accident or breaks the protocol's own bounds.
#include <cstdint>

namespace af::net {

struct RelaySettings {
    // ---- messages
    int maxMessageBytes = 8192;        // a client datagram larger than this is refused
    // Largest message the relay sends (a join's room snapshot, a room-list page, a call); ENet
    // splits it into fragments. The room budgets below keep every message under it.
    int maxOutgoingBytes = 512 * 1024;

    // ---- rooms and players
    int maxPropertiesPerTable = 64;    // keys in a room's table or a player's table
    int maxPlayersPerRoom = 64;        // upper bound for a room's own maximum
    int maxRooms = 1000;
    int maxObjectsPerRoom = 4096;
    int maxListedRooms = 1000;         // rooms in the lobby's list at most (open ones first)
    int maxLobbyBytesPerRoom = 1024;   // encoded size of a room's lobby-listed properties

    // ---- memory budgets, in encoded bytes (what the relay keeps and sends to a joiner)
    // A room's snapshot: its properties, its players' properties and its objects. This is what
    // a joiner receives in one message, checked whenever something is added.
    int maxRoomSnapshotBytes = 256 * 1024;
    // One player's share: its properties, the objects it created and the buffered calls it sent.
    int maxPlayerBytes = 128 * 1024;
    // All rooms together (snapshots and buffered calls).
    std::int64_t maxTotalRoomBytes = 256LL * 1024 * 1024;

    // ---- buffered calls
    // The room's pool, shared by its players other than the master (and by calls a departed
    // master left on scene objects). The master's calls never count against it: they are
    // bounded by its own player quota only.
    int maxBufferedCallsPerRoom = 2048;
    int maxBufferedBytesPerRoom = 256 * 1024;
    int maxBufferedCallsPerPlayer = 256;

    // ---- view ids: a room's id space is viewIdBlocksPerRoom blocks of viewIdBlock ids from
    // kFirstInstantiatedViewId; a departed player's blocks are reused once its objects are gone.
    int viewIdBlock = 1000;            // view ids granted to a player at a time
    int maxViewIdBlocksPerPlayer = 16;
    int viewIdBlocksPerRoom = 1024;

    // ---- connections
    int maxPeers = 4000;               // connections; past it a peer is told ServerFull (ENet caps at 4095)
    int maxPeersPerAddress = 64;       // connections from one IP address
    int helloTimeoutMs = 5000;         // a peer that never says hello is dropped
    int lobbyIdleTimeoutMs = 180000;   // a welcomed peer outside any room this long is dropped
    // Connection handshakes under way at once (ENet's half-open connections); further requests
    // are ignored and the client's ENet asks again, so a storm queues instead of failing.
    int maxHandshakes = 1024;
    int maxHandshakesPerAddress = 32;
    int handshakeTimeoutMs = 5000;     // a half-open connection older than this is dropped

    // ---- flood control
    int floodMessagesPerSecond = 600;  // sustained rate per peer; above it the peer is dropped
    int floodBurst = 1200;             // messages a peer may send at once before the rate applies
    int maxMalformedPerPeer = 16;      // malformed or out-of-order datagrams before a disconnect

    // ---- timing
    int lobbyPushIntervalMs = 100;     // room-list changes are coalesced to at most one push per interval
    int lobbyBytesPerSecond = 16 * 1024 * 1024;  // room lists sent, all lobby clients together
    // State streams of a room are gathered for this long and sent as one packet shared by all
    // its players (0: each record is relayed at once, one packet per record).
    int streamBatchMs = 10;

    // Every value within what the relay can honour.
    RelaySettings Clamped() const;
};

struct RelayStats {
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;     // one per receiving peer
    std::uint64_t bytesIn = 0;
    std::uint64_t refused = 0;         // authority or limit refusals
    std::uint64_t malformed = 0;
    std::uint64_t floodDisconnects = 0;
    std::uint64_t connectionsRefused = 0;  // server full, per-address cap
    std::uint64_t timeouts = 0;            // no hello, idle outside a room
    std::uint64_t handshakesDropped = 0;   // connection requests over the handshake budget (server)
    std::uint64_t sendFailures = 0;        // messages the transport could not queue (server)
    std::int64_t roomBytes = 0;            // encoded bytes kept by all rooms
    int peers = 0;
    int rooms = 0;
    int players = 0;
};

} // namespace af::net
