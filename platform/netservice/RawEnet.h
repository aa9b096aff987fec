#pragma once
// Bare ENet endpoints without the protocol, for tests (forged and malformed messages) and for
// netbench's raw echo baseline. They keep ENet inside platform/netservice. Polled, one thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace af::net {

class RawPeer {
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Blocks until connected or timeoutMs has passed. `localAddress` (an IP of this machine,
    // e.g. 127.0.0.2) is where the peer sends from; empty: any.
    bool Connect(const std::string& host, std::uint16_t port, int timeoutMs = 3000, const std::string& localAddress = {});
    bool Connected() const;
    void Send(std::span<const std::uint8_t> bytes, bool reliable);
    // Services the connection; returns true with one received packet if one is there.
    bool Receive(std::vector<std::uint8_t>& packet, int timeoutMs = 0);
    void Disconnect();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Opens `count` half-open connections from `localAddress`: each a fresh UDP socket that sends
// one ENet connection request and never answers. For flood tests of a server's handshakes.
// Returns how many requests went out.
int SendHalfOpenRequests(const std::string& host, std::uint16_t port, int count, const std::string& localAddress);

// Sends every packet straight back on the channel it came.
class EchoServer {
public:
    EchoServer();
    ~EchoServer();
    bool Start(const std::string& bind, std::uint16_t port, int maxPeers);
    std::uint16_t Port() const;
    void ServiceOnce(int timeoutMs);
    std::uint64_t Echoed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace af::net
