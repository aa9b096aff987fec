#pragma once
// The client's transport, behind the client (internal to platform/netservice): ENet to a relay,
// or an in-process RelayCore for offline mode. A link reports to its sink from its I/O thread
// (threaded ENet) or from the thread that calls Pump (polled ENet, offline).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ClientTypes.h"
#include "Protocol.h"

namespace af::net {

class LinkSink {
public:
    virtual ~LinkSink() = default;
    virtual void OnLinkConnected() = 0;
    virtual void OnLinkPacket(std::span<const std::uint8_t> bytes) = 0;
    virtual void OnLinkClosed(bool wasConnected, const std::string& cause) = 0;
};

class ClientLink {
public:
    virtual ~ClientLink() = default;
    virtual bool Open(const ConnectSettings& settings, std::string& error) = 0;
    virtual void Send(std::span<const std::uint8_t> bytes, Delivery delivery) = 0;
    virtual void Pump() = 0;   // polled links: handle what has arrived, without waiting
    virtual void Close() = 0;  // graceful; OnLinkClosed follows
};

std::unique_ptr<ClientLink> MakeEnetLink(LinkSink& sink, bool threaded);
std::unique_ptr<ClientLink> MakeLocalLink(LinkSink& sink);

} // namespace af::net
