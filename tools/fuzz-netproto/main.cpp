// fuzz-netproto: libFuzzer target for the relay protocol.
// 1. Any datagram either fails to decode or decodes to a message that re-encodes to exactly the
//    same bytes (reader and writer agree on every field).
// 2. The input, cut into datagrams from three peers (two of them in a room), drives a RelayCore:
//    it must never crash, and everything it sends must decode as a server message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/netservice/Protocol.h"
#include "platform/netservice/RelayCore.h"

using namespace af::net;

namespace {

template <class Variant>
void CheckRoundTrip(std::span<const std::uint8_t> bytes) {
    Variant message;
    std::string error;
    if (!Decode(bytes, message, error)) return;
    std::vector<std::uint8_t> again;
    std::visit([&](const auto& m) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(m)>, std::monostate>) {
            if (!Encode(m, again, &error)) std::abort();  // decoded, so it must encode
        }
    }, message);
    if (again.size() != bytes.size() || std::memcmp(again.data(), bytes.data(), bytes.size()) != 0) std::abort();
}

struct CheckingTransport final : RelayTransport {
    void Send(std::span<const PeerId>, std::span<const std::uint8_t> bytes, Delivery) override {
        ServerMessage m;
        std::string error;
        if (!Decode(bytes, m, error)) std::abort();  // the relay only says what clients can read
    }
    void Disconnect(PeerId) override {}
};

template <class M>
void Feed(RelayCore& core, PeerId peer, const M& m) {
    std::vector<std::uint8_t> bytes;
    Encode(m, bytes);
    core.OnReceive(peer, bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    af::Log::SetSink([](af::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    CheckRoundTrip<ClientMessage>(input);
    CheckRoundTrip<ServerMessage>(input);

    std::uint32_t now = 0;
    RelaySettings settings;
    settings.maxBufferedCallsPerRoom = 64;
    settings.maxPropertiesPerTable = 8;
    CheckingTransport transport;
    RelayCore core(settings, transport, [&] { return now; });
    for (PeerId p = 1; p <= 3; ++p) core.OnConnect(p);
    Feed(core, 1, Hello{kProtocolVersion, ProtocolHash(), "1.0"});
    Feed(core, 2, Hello{kProtocolVersion, ProtocolHash(), "1.0"});
    Feed(core, 1, CreateRoom{"f", 4, true, true, {{"a", std::int32_t{1}}}, {"a"}});
    Feed(core, 2, JoinRoom{"f"});
    Feed(core, 1, Instantiate{kFirstInstantiatedViewId, false, "Prefabs/Tanks/T34", {}, {}, 0, {}});

    // Chunks: [control][length][bytes]; control picks the peer, and now and then reconnects one
    // or lets time pass.
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const PeerId peer = 1 + control % 3;
        now += (control >> 2) & 0x0F;
        if ((control & 0xC0) == 0xC0) {
            core.OnDisconnect(peer);
            core.OnConnect(peer);
        } else {
            core.OnReceive(peer, std::span<const std::uint8_t>(data + at + 2, length));
        }
        core.Tick();
        at += 2 + length;
    }
    return 0;
}
