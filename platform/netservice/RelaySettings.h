#pragma once
// The relay's limits, each a setting (armorfall-relay exposes the common ones as options).
#include <cstdint>

namespace af::net {

struct RelaySettings {
    int maxMessageBytes = 8192;        // a client datagram larger than this is refused
    int maxPropertiesPerTable = 64;    // keys in a room's table or a player's table
    int maxBufferedCallsPerRoom = 2048;
    int maxPlayersPerRoom = 64;        // upper bound for a room's own maximum
    int maxRooms = 1000;
    int maxPeers = 4000;               // ENet caps this at 4095
    int maxObjectsPerRoom = 4096;
    int floodMessagesPerSecond = 600;  // sustained rate per peer; above it the peer is dropped
    int floodBurst = 1200;             // messages a peer may send at once before the rate applies
    int maxMalformedPerPeer = 16;      // malformed or out-of-order datagrams before a disconnect
    int helloTimeoutMs = 5000;         // a peer that never says hello is dropped
    int lobbyPushIntervalMs = 100;
    // State streams of a room are gathered for this long and sent as one packet shared by all
    // its players (0: each record is relayed at once, one packet per record).
    int streamBatchMs = 10;     // room-list changes are coalesced to at most one push per interval
    int viewIdBlock = 1000;            // view ids granted to a player at a time
    int maxViewIdBlocksPerPlayer = 64;
};

struct RelayStats {
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;     // one per receiving peer
    std::uint64_t bytesIn = 0;
    std::uint64_t refused = 0;         // authority or limit refusals
    std::uint64_t malformed = 0;
    std::uint64_t floodDisconnects = 0;
    int peers = 0;
    int rooms = 0;
    int players = 0;
};

} // namespace af::net
