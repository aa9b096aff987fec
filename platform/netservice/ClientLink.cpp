/*
 * Carries a client's messages either over UDP through ENet or straight into a relay core in the
 * same process, and reports connection, packets and closing to one sink. The ENet link begins
 * connecting in Open, then turns ENet events into sink calls from its own thread or from the
 * caller's Pump, with one mutex around the peer and its flags. The local link has neither thread
 * nor lock: what the core emits reaches the sink on the calling thread.
 */
#include "ClientLink.h"

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "RelayCore.h"
#include "RelayServer.h"

namespace af::net {
namespace {

constexpr enet_uint32 kFirstConnectRetryMs = 100;
// ENet doubles the wait after each unanswered try and gives up by comparing it with this limit
// times the first wait. 32 * 500 / 100 gives 160, and 160 * 100 ms is the same 16000 ms as the
// default 32 * 500 ms.
constexpr enet_uint32 kConnectTimeoutLimit = ENET_PEER_TIMEOUT_LIMIT * ENET_PEER_DEFAULT_ROUND_TRIP_TIME / kFirstConnectRetryMs;

class EnetLink final : public ClientLink {
public:
    EnetLink(LinkSink& sink, bool threaded) : sink(sink), threaded(threaded) {}

    ~EnetLink() override {
        // The thread must end before the host is destroyed, because it waits on the host's socket
        // outside the mutex. The join comes before the lock, as the loop needs the mutex to finish
        // its pass.
        stopping = true;
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex);
        if (peer && connected) enet_peer_disconnect_now(peer, 0);
        if (host) enet_host_destroy(host);
    }

    bool Open(const ConnectSettings& settings, std::string& error) override {
        if (!InitializeEnet()) {
            error = "ENet did not initialise";
            return false;
        }
        target = settings.host + ":" + std::to_string(settings.port);
        ENetAddress address{};
        if (enet_address_set_host(&address, settings.host.c_str()) != 0) {
            error = "cannot resolve host '" + settings.host + "'";
            return false;
        }
        address.port = settings.port;
        ENetAddress local{};
        if (!settings.localAddress.empty() && enet_address_set_host_ip(&local, settings.localAddress.c_str()) != 0) {
            error = "bad local address '" + settings.localAddress + "'";
            return false;
        }
        // One peer, two channels (Send picks one by delivery) and no bandwidth limits. If a later
        // step fails, the destructor frees the host.
        host = enet_host_create(settings.localAddress.empty() ? nullptr : &local, 1, 2, 0, 0);
        if (!host) {
            error = "cannot open a UDP socket";
            return false;
        }
        peer = enet_host_connect(host, &address, 2, 0);
        if (!peer) {
            error = "cannot start a connection to " + target;
            return false;
        }
        // A relay under a connect storm ignores requests past its handshake budget; asking again
        // soon (0.1, 0.3, 0.7, 1.5 s ... instead of 0.5, 1.5, 3.5 s) gets a client in sooner
        // within the same time-out.
        peer->roundTripTime = kFirstConnectRetryMs;
        // Anything under one second is raised to 1000 ms. The default 8000 gives ENet a minimum of
        // 5000 and a maximum of 8000; 3000 gives 3000 for both.
        const auto timeout = static_cast<enet_uint32>(std::max(1000, settings.timeoutMs));
        // The retry limit scaled to match: the request is given up at the same time as before.
        enet_peer_timeout(peer, kConnectTimeoutLimit, std::min<enet_uint32>(timeout, 5000), timeout);
        if (threaded) thread = std::thread([this] { Loop(); });
        return true;
    }

    void Send(std::span<const std::uint8_t> bytes, Delivery delivery) override {
        std::lock_guard lock(mutex);
        if (!peer || !connected) return;
        const bool reliable = delivery == Delivery::Reliable;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet owns the packet only once the send succeeds, so a refused one is freed here.
        // Separate channels keep unreliable data from waiting behind a reliable packet that is
        // being resent.
        if (enet_peer_send(peer, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
        enet_host_flush(host);
    }

    void Pump() override {
        if (threaded) return;
        std::lock_guard lock(mutex);
        ServiceAll();
    }

    void Close() override {
        std::lock_guard lock(mutex);
        if (!peer || closing) return;
        closing = true;
        if (connected) {
            // This only starts the disconnect. The sink is told when a later ServiceAll sees the
            // event, so a polled link must still be pumped after Close.
            enet_peer_disconnect(peer, 0);
            enet_host_flush(host);
        } else {
            // A reset raises no ENet event, so the sink has to be told here. The null peer also
            // lets the loop end.
            enet_peer_reset(peer);
            peer = nullptr;
            sink.OnLinkClosed(false, "connection to " + target + " cancelled");
        }
    }

private:
    // Caller holds the mutex (recursive: the sink may send from inside a callback).
    void ServiceAll() {
        if (!host) return;
        ENetEvent event;
        while (host && enet_host_service(host, &event, 0) > 0) {
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected = true;
                sink.OnLinkConnected();
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                // The span points into the packet destroyed on the next line, so the sink must
                // copy what it keeps.
                sink.OnLinkPacket(std::span<const std::uint8_t>(event.packet->data, event.packet->dataLength));
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT: {
                // Saved before the flag is cleared: ENet raises this event both for a lost
                // connection and for an attempt that never succeeded.
                const bool was = connected;
                connected = false;
                peer = nullptr;
                sink.OnLinkClosed(was, closing ? "disconnected by the client"
                                       : was ? "connection to " + target + " lost"
                                             : "could not reach " + target);
                return;
            }
            case ENET_EVENT_TYPE_NONE: break;
            }
        }
        if (host) enet_host_flush(host);
    }

    void Loop() {
        while (!stopping) {
            {
                // The scope frees the mutex before the socket wait, so other threads can send
                // meanwhile.
                std::lock_guard lock(mutex);
                ServiceAll();
                if (!peer && closing) break;
            }
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
            enet_socket_wait(host->socket, &condition, 2);
        }
    }

    LinkSink& sink;
    const bool threaded;
    std::recursive_mutex mutex;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool closing = false;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::string target;
};

// Offline mode: the same room logic as the relay, in-process, for one local peer.
class LocalLink final : public ClientLink, public RelayTransport {
public:
    explicit LocalLink(LinkSink& sink) : sink(sink) {}

    bool Open(const ConnectSettings&, std::string&) override {
        core = std::make_unique<RelayCore>(RelaySettings{}, *this);
        core->OnConnect(kPeer);
        open = true;
        sink.OnLinkConnected();
        return true;
    }
    void Send(std::span<const std::uint8_t> bytes, Delivery) override {
        if (open) core->OnReceive(kPeer, bytes);
    }
    void Pump() override {
        if (open) core->Tick();
    }
    void Close() override {
        if (!open) return;
        // Cleared first, so that a Send or Close made from a callback below does nothing.
        open = false;
        core->OnDisconnect(kPeer);
        sink.OnLinkClosed(true, "disconnected by the client");
    }

private:
    static constexpr PeerId kPeer = 1;
    void Send(std::span<const PeerId>, std::span<const std::uint8_t> bytes, Delivery) override { sink.OnLinkPacket(bytes); }
    void Disconnect(PeerId) override {
        open = false;
        sink.OnLinkClosed(true, "the offline room server closed the connection");
    }

    LinkSink& sink;
    std::unique_ptr<RelayCore> core;
    bool open = false;
};

} // namespace

std::unique_ptr<ClientLink> MakeEnetLink(LinkSink& sink, bool threaded) { return std::make_unique<EnetLink>(sink, threaded); }
std::unique_ptr<ClientLink> MakeLocalLink(LinkSink& sink) { return std::make_unique<LocalLink>(sink); }

} // namespace af::net
