#include "RelayServer.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "RelayCore.h"
#include "platform/engine/Log.h"

namespace af::net {

bool InitializeEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = enet_initialize() == 0;
        if (ok) std::atexit(enet_deinitialize);
    });
    return ok;
}

namespace {

std::uint32_t PeerIdOf(ENetPeer* peer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer->data)); }

std::string AddressText(const ENetAddress& address) {
    char text[64] = {};
    in_addr in{};
    in.s_addr = address.host;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

bool HalfOpen(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// Slots above the connection limit, so that a client past it can still be told "server full".
constexpr int kRefusalSlots = 64;
constexpr std::uint32_t kHandshakeScanMs = 10;
constexpr int kSocketBufferBytes = 8 * 1024 * 1024;

} // namespace

struct RelayServer::Impl final : RelayTransport {
    RelayServerSettings settings;
    ENetHost* host = nullptr;
    std::unique_ptr<RelayCore> core;
    std::unordered_map<PeerId, ENetPeer*> byId;
    std::vector<std::pair<PeerId, std::string>> failedSends;  // peers to end after the event at hand
    PeerId nextId = 1;
    std::chrono::steady_clock::time_point lastStatus = std::chrono::steady_clock::now();
    RelayStats lastStats;

    // The handshake budget: half-open connections counted at the last scan plus those admitted
    // since, in all and per address; when each half-open slot was first seen.
    int handshakes = 0;
    std::unordered_map<enet_uint32, int> handshakesFrom;
    std::vector<std::uint32_t> halfOpenSince;
    std::uint32_t lastHandshakeScan = 0;
    std::uint64_t handshakesDropped = 0, handshakesExpired = 0, sendFailures = 0;
    std::int64_t bytesAtTrim = 0;
    std::uint32_t lastTrimCheck = 0;

    static thread_local Impl* servicing;

    void Send(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery delivery) override {
        const bool reliable = delivery == Delivery::Reliable;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return;
        // Clients may send at most maxMessageBytes, which is the host's limit for what it
        // assembles; what the relay sends may be larger (a room's snapshot), up to its own limit.
        const std::size_t incomingLimit = host->maximumPacketSize;
        host->maximumPacketSize = static_cast<std::size_t>(settings.relay.maxOutgoingBytes);
        for (PeerId id : to) {
            auto it = byId.find(id);
            if (it == byId.end()) continue;
            // A peer on its way out refuses sends too; its disconnection is already coming.
            if (enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0 && reliable && it->second->state == ENET_PEER_STATE_CONNECTED) {
                sendFailures++;
                failedSends.emplace_back(id, "could not queue a " + std::to_string(bytes.size()) + "-byte message");
            }
        }
        host->maximumPacketSize = incomingLimit;
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    void Disconnect(PeerId id) override {
        auto it = byId.find(id);
        if (it == byId.end()) return;
        enet_peer_disconnect_later(it->second, 0);
    }

    // A reliable message that could not be queued would leave the peer with a gap in what it was
    // told (a join without its snapshot): the peer is ended instead, and the log says why.
    void EndFailedPeers() {
        while (!failedSends.empty()) {
            auto failed = std::move(failedSends);
            failedSends.clear();
            for (auto& [id, reason] : failed) core->Kick(id, reason);
        }
    }

    void Handle(const ENetEvent& event) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            PeerId id = nextId++;
            event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            byId[id] = event.peer;
            core->OnConnect(id, AddressText(event.peer->address));
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            PeerId id = PeerIdOf(event.peer);
            core->OnReceive(id, std::span<const std::uint8_t>(event.packet->data, event.packet->dataLength));
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            PeerId id = PeerIdOf(event.peer);
            core->OnDisconnect(id);
            byId.erase(id);
            event.peer->data = nullptr;
            break;
        }
        case ENET_EVENT_TYPE_NONE: break;
        }
        EndFailedPeers();
    }

    // Counts the half-open connections and ends those older than the handshake time-out: a
    // request that never completes holds a slot only that long.
    void ScanHandshakes(std::uint32_t now) {
        handshakes = 0;
        handshakesFrom.clear();
        halfOpenSince.resize(host->peerCount, 0);
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& peer = host->peers[i];
            if (!HalfOpen(peer) || peer.data != nullptr) {
                halfOpenSince[i] = 0;
                continue;
            }
            if (halfOpenSince[i] == 0) halfOpenSince[i] = now == 0 ? 1 : now;  // 0 means "not half-open"
            if (static_cast<std::int32_t>(now - halfOpenSince[i]) > settings.relay.handshakeTimeoutMs) {
                enet_peer_reset(&peer);
                halfOpenSince[i] = 0;
                handshakesExpired++;
                continue;
            }
            handshakes++;
            handshakesFrom[peer.address.host]++;
        }
    }

    // Called by ENet for every datagram before it is parsed: a connection request over the
    // handshake budget is ignored, and the client's ENet sends it again later.
    bool DropConnectRequest() {
        const std::size_t length = host->receivedDataLength;
        const enet_uint8* data = host->receivedData;
        if (length < sizeof(ENetProtocolHeader) - 2 + sizeof(ENetProtocolCommandHeader)) return false;
        enet_uint16 peerId = 0;
        std::memcpy(&peerId, data, sizeof peerId);
        peerId = ENET_NET_TO_HOST_16(peerId);
        const std::size_t headerSize = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
        peerId &= ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
        if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID || length < headerSize + sizeof(ENetProtocolCommandHeader)) return false;
        if ((data[headerSize] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;
        // A repeat of a request already under way changes nothing: let ENet answer it again.
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            const ENetPeer& peer = host->peers[i];
            if (HalfOpen(peer) && peer.address.host == host->receivedAddress.host && peer.address.port == host->receivedAddress.port) return false;
        }
        int& fromHere = handshakesFrom[host->receivedAddress.host];
        // Half-open connections never take the slots kept for telling clients "server full".
        const int freeSlots = static_cast<int>(host->peerCount) - static_cast<int>(byId.size()) - kRefusalSlots / 2;
        if (handshakes >= std::min(settings.relay.maxHandshakes, freeSlots) || fromHere >= settings.relay.maxHandshakesPerAddress) {
            handshakesDropped++;
            return true;
        }
        handshakes++;
        fromHere++;
        return false;
    }

    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
        Impl* self = servicing;
        if (!self || self->host != host) return 0;
        return self->DropConnectRequest() ? 1 : 0;
    }

    int Service(ENetEvent* event, int timeoutMs) {
        servicing = this;
        const int result = enet_host_service(host, event, static_cast<enet_uint32>(timeoutMs));
        servicing = nullptr;
        return result;
    }

    // Rooms that empty leave freed blocks inside the allocator; hand them back to the system
    // once the rooms' memory has fallen well below where it was.
    void TrimMemory(std::uint32_t now) {
        if (now - lastTrimCheck < 1000) return;
        lastTrimCheck = now;
        const std::int64_t bytes = core->Stats().roomBytes;
        if (bytes > bytesAtTrim) bytesAtTrim = bytes;
        if (bytesAtTrim - bytes < 4 * 1024 * 1024 && !(bytes == 0 && bytesAtTrim > 0)) return;
        malloc_trim(0);
        bytesAtTrim = bytes;
    }

    void StatusLine() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - lastStatus).count();
        if (seconds < settings.statusIntervalSeconds) return;
        RelayStats s = Stats();
        char line[512];
        std::snprintf(line, sizeof line,
                      "relay: status peers %d, rooms %d, players %d, in %.0f msg/s, out %.0f msg/s, refused %llu, malformed %llu, flood drops %llu, "
                      "connections refused %llu, time-outs %llu, handshakes dropped %llu, send failures %llu, room bytes %lld",
                      s.peers, s.rooms, s.players, (s.messagesIn - lastStats.messagesIn) / seconds, (s.messagesOut - lastStats.messagesOut) / seconds,
                      static_cast<unsigned long long>(s.refused), static_cast<unsigned long long>(s.malformed), static_cast<unsigned long long>(s.floodDisconnects),
                      static_cast<unsigned long long>(s.connectionsRefused), static_cast<unsigned long long>(s.timeouts),
                      static_cast<unsigned long long>(s.handshakesDropped), static_cast<unsigned long long>(s.sendFailures), static_cast<long long>(s.roomBytes));
        Log::Info(line);
        lastStats = s;
        lastStatus = now;
    }

    RelayStats Stats() const {
        RelayStats s = core->Stats();
        s.handshakesDropped = handshakesDropped;
        s.sendFailures = sendFailures;
        return s;
    }
};

thread_local RelayServer::Impl* RelayServer::Impl::servicing = nullptr;

RelayServer::RelayServer(const RelayServerSettings& settings) : impl(std::make_unique<Impl>()) {
    impl->settings = settings;
    impl->settings.relay = settings.relay.Clamped();
}

RelayServer::~RelayServer() { Shutdown(); }

bool RelayServer::Start(std::string& error) {
    if (!InitializeEnet()) {
        error = "ENet did not initialise";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, impl->settings.bind.c_str()) != 0 && enet_address_set_host(&address, impl->settings.bind.c_str()) != 0) {
        error = "cannot resolve bind address '" + impl->settings.bind + "'";
        return false;
    }
    address.port = impl->settings.port;
    const RelaySettings& relay = impl->settings.relay;
    const std::size_t peers = std::min<std::size_t>(static_cast<std::size_t>(relay.maxPeers) + kRefusalSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    errno = 0;
    impl->host = enet_host_create(&address, peers, 2, 0, 0);
    if (!impl->host) {
        const int cause = errno;
        error = "cannot bind UDP " + impl->settings.bind + ":" + std::to_string(impl->settings.port) + (cause ? std::string(": ") + std::strerror(cause) : std::string());
        return false;
    }
    // ENet refuses bigger packets itself, before they are assembled.
    impl->host->maximumPacketSize = static_cast<std::size_t>(relay.maxMessageBytes) * 2;
    // ENet's own cap on connections from one address, half-open ones included.
    impl->host->duplicatePeers = static_cast<std::size_t>(std::min<int>(ENET_PROTOCOL_MAXIMUM_PEER_ID, relay.maxPeersPerAddress + relay.maxHandshakesPerAddress));
    impl->host->intercept = &Impl::Intercept;
    // A connect storm arrives as one burst; a deep socket buffer keeps the kernel from dropping
    // it (the system's maximum applies, net.core.rmem_max).
    enet_socket_set_option(impl->host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    enet_socket_set_option(impl->host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
    ENetAddress bound{};
    if (enet_socket_get_address(impl->host->socket, &bound) == 0) impl->settings.port = bound.port;
    impl->core = std::make_unique<RelayCore>(relay, *impl);
    return true;
}

std::uint16_t RelayServer::Port() const { return impl->settings.port; }

void RelayServer::ServiceOnce(int timeoutMs) {
    if (!impl->host) return;
    const std::uint32_t now = impl->core->Now();
    if (now - impl->lastHandshakeScan >= kHandshakeScanMs) {
        impl->lastHandshakeScan = now;
        impl->ScanHandshakes(now);
    }
    ENetEvent event;
    int result = impl->Service(&event, timeoutMs);
    // Bounded, so that a flood cannot starve the periodic work; an event taken is always handled.
    // The periodic work also runs every few dozen events, so that under load a room's stream
    // batch leaves when its window ends rather than when the backlog is through.
    for (int handled = 0; result > 0;) {
        impl->Handle(event);
        if (++handled >= 4096) break;
        if (handled % 64 == 0) impl->core->Tick();
        result = impl->Service(&event, 0);
    }
    impl->core->Tick();
    impl->EndFailedPeers();
    impl->TrimMemory(now);
    impl->StatusLine();
    enet_host_flush(impl->host);
}

void RelayServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load()) ServiceOnce(2);
    Shutdown();
}

void RelayServer::Shutdown() {
    if (!impl->host) return;
    for (auto& [id, peer] : impl->byId) enet_peer_disconnect(peer, 0);
    // Give the goodbyes a moment to leave; peers that do not answer are simply dropped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    ENetEvent event;
    while (!impl->byId.empty() && std::chrono::steady_clock::now() < until) {
        if (impl->Service(&event, 10) > 0) impl->Handle(event);
    }
    enet_host_flush(impl->host);
    enet_host_destroy(impl->host);
    impl->host = nullptr;
    impl->byId.clear();
}

RelayStats RelayServer::Stats() const { return impl->core ? impl->Stats() : RelayStats{}; }

} // namespace af::net
