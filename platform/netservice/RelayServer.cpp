#include "RelayServer.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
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
}

struct RelayServer::Impl final : RelayTransport {
    RelayServerSettings settings;
    ENetHost* host = nullptr;
    std::unique_ptr<RelayCore> core;
    std::unordered_map<PeerId, ENetPeer*> byId;
    PeerId nextId = 1;
    std::chrono::steady_clock::time_point lastStatus = std::chrono::steady_clock::now();
    RelayStats lastStats;

    void Send(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery delivery) override {
        const bool reliable = delivery == Delivery::Reliable;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return;
        for (PeerId id : to) {
            auto it = byId.find(id);
            if (it != byId.end()) enet_peer_send(it->second, reliable ? 0 : 1, packet);
        }
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    void Disconnect(PeerId id) override {
        auto it = byId.find(id);
        if (it == byId.end()) return;
        enet_peer_disconnect_later(it->second, 0);
    }

    void Handle(const ENetEvent& event) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            PeerId id = nextId++;
            event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            byId[id] = event.peer;
            core->OnConnect(id);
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
    }

    void StatusLine() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - lastStatus).count();
        if (seconds < settings.statusIntervalSeconds) return;
        RelayStats s = core->Stats();
        char line[256];
        std::snprintf(line, sizeof line, "relay: status peers %d, rooms %d, players %d, in %.0f msg/s, out %.0f msg/s, refused %llu, malformed %llu, flood drops %llu",
                      s.peers, s.rooms, s.players, (s.messagesIn - lastStats.messagesIn) / seconds, (s.messagesOut - lastStats.messagesOut) / seconds,
                      static_cast<unsigned long long>(s.refused), static_cast<unsigned long long>(s.malformed), static_cast<unsigned long long>(s.floodDisconnects));
        Log::Info(line);
        lastStats = s;
        lastStatus = now;
    }
};

RelayServer::RelayServer(const RelayServerSettings& settings) : impl(std::make_unique<Impl>()) { impl->settings = settings; }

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
    const std::size_t peers = std::min<std::size_t>(std::max(1, impl->settings.relay.maxPeers), ENET_PROTOCOL_MAXIMUM_PEER_ID);
    impl->host = enet_host_create(&address, peers, 2, 0, 0);
    if (!impl->host) {
        error = "cannot bind UDP " + impl->settings.bind + ":" + std::to_string(impl->settings.port);
        return false;
    }
    // ENet refuses bigger packets itself, before they are assembled.
    impl->host->maximumPacketSize = static_cast<std::size_t>(impl->settings.relay.maxMessageBytes) * 2;
    ENetAddress bound{};
    if (enet_socket_get_address(impl->host->socket, &bound) == 0) impl->settings.port = bound.port;
    impl->core = std::make_unique<RelayCore>(impl->settings.relay, *impl);
    return true;
}

std::uint16_t RelayServer::Port() const { return impl->settings.port; }

void RelayServer::ServiceOnce(int timeoutMs) {
    if (!impl->host) return;
    ENetEvent event;
    int result = enet_host_service(impl->host, &event, static_cast<enet_uint32>(timeoutMs));
    // Bounded, so that a flood cannot starve the periodic work; an event taken is always handled.
    for (int handled = 0; result > 0;) {
        impl->Handle(event);
        if (++handled >= 4096) break;
        result = enet_host_service(impl->host, &event, 0);
    }
    impl->core->Tick();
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
        if (enet_host_service(impl->host, &event, 10) > 0) impl->Handle(event);
    }
    enet_host_flush(impl->host);
    enet_host_destroy(impl->host);
    impl->host = nullptr;
    impl->byId.clear();
}

RelayStats RelayServer::Stats() const { return impl->core ? impl->core->Stats() : RelayStats{}; }

} // namespace af::net
