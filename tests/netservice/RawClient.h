/*
 * Talks to a relay without the real client's state or rules, so a test decides each message
 * itself. Hello connects and waits for the welcome, Join then enters a room and keeps the actor
 * number, and Send or SendBytes can follow in any order. Incoming packets are read only inside
 * Poll, which the wait methods call in a loop, and decoded messages pile up in received for Find
 * and Count to search.
 */
#pragma once
// A hand-driven peer that speaks the protocol message by message, to forge what an honest
// client never sends.
#include "NetTestSupport.h"
#include "platform/netservice/RawEnet.h"

namespace af::net::test {

struct RawClient {
    RawPeer peer;
    std::int32_t actor = 0;
    // Never cleared here, so Find returns the oldest match and WaitFor succeeds at once if a
    // message of that type came earlier. To wait for a second one, compare Count.
    std::vector<ServerMessage> received;

    template <class M>
    void Send(const M& message) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(Encode(message, bytes));
        peer.Send(bytes, M::kDelivery == Delivery::Reliable);
    }
    // Skips Encode, which would refuse malformed content, and sends the bytes as they are.
    void SendBytes(const std::vector<std::uint8_t>& bytes) { peer.Send(bytes, true); }

    void Poll(int timeoutMs = 0) {
        std::vector<std::uint8_t> packet;
        while (peer.Receive(packet, timeoutMs)) {
            ServerMessage m;
            std::string error;
            if (Decode(packet, m, error)) received.push_back(std::move(m));
            // Only the first Receive may wait; after that the loop takes what is already there and
            // returns.
            timeoutMs = 0;
        }
    }
    template <class M>
    const M* Find() const {
        for (const auto& m : received)
            if (auto* x = std::get_if<M>(&m)) return x;
        return nullptr;
    }
    template <class M>
    int Count() const {
        int n = 0;
        for (const auto& m : received) n += std::holds_alternative<M>(m);
        return n;
    }
    // Waits until the relay has ended the connection.
    bool WaitClosed(int timeoutMs = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (peer.Connected() && std::chrono::steady_clock::now() < until) Poll(5);
        return !peer.Connected();
    }
    template <class M>
    bool WaitFor(int timeoutMs = 2000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Find<M>() && std::chrono::steady_clock::now() < until) Poll(5);
        return Find<M>() != nullptr;
    }
    bool Hello(std::uint16_t port, const std::string& localAddress = {}) {
        if (!peer.Connect("127.0.0.1", port, 3000, localAddress)) return false;
        // The method hides the message type of the same name, hence the net:: prefix.
        Send(net::Hello{kProtocolVersion, ProtocolHash(), "1.0"});
        return WaitFor<Welcome>();
    }
    bool Join(const std::string& room) {
        Send(JoinRoom{room});
        if (!WaitFor<JoinedRoom>()) return false;
        // Takes the first JoinedRoom received, so it fits one join per RawClient.
        actor = Find<JoinedRoom>()->localActor;
        return true;
    }
};

} // namespace af::net::test
