#pragma once
// The relay server on ENet: one UDP host, one thread, a RelayCore behind it. armorfall-relay
// is this plus option parsing; tests and netbench may also run one in-process.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "RelaySettings.h"

namespace af::net {

struct RelayServerSettings {
    std::string bind = "127.0.0.1";
    std::uint16_t port = 5055;          // 0: any free port (see Port())
    int statusIntervalSeconds = 60;     // a status line in the log this often
    RelaySettings relay;
};

class RelayServer {
public:
    explicit RelayServer(const RelayServerSettings& settings);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds the socket. False, with a reason, if the address cannot be bound.
    bool Start(std::string& error);
    std::uint16_t Port() const;
    // Serves until `stop` becomes true, then says goodbye to every peer.
    void Run(const std::atomic<bool>& stop);
    // One pass of the loop: waits up to timeoutMs for traffic, handles all of it, flushes.
    void ServiceOnce(int timeoutMs);
    void Shutdown();
    RelayStats Stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// ENet needs one global initialisation per process; safe to call many times.
bool InitializeEnet();

} // namespace af::net
