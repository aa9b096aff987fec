// fuzz-netproto: libFuzzer target for the relay protocol and the relay's core.
// 1. Any datagram either fails to decode or decodes to a message that re-encodes to exactly the
//    same bytes (reader and writer agree on every field).
// 2. The input, read as a program of operations from six actors (two honest, four hostile;
//    connect, hello, create, join, leave, rejoin, properties, objects, calls, streams, raw bytes,
//    time), drives a RelayCore; after every step the invariants of tests/netservice/
//    RelayScenario.h must hold (budgets, decodable output, honest views equal the relay's and
//    untouched by refused steps). A broken invariant aborts with its description.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/netservice/Protocol.h"
#include "platform/netservice/RelayCore.h"
#include "tests/netservice/RelayScenario.h"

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    af::Log::SetSink([](af::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    CheckRoundTrip<ClientMessage>(input);
    CheckRoundTrip<ServerMessage>(input);

    const af::net::scenario::Result result = af::net::scenario::Run(input);
    if (!result.Ok()) {
        std::fprintf(stderr, "fuzz-netproto: %s\n", result.broken.front().c_str());
        std::abort();
    }
    return 0;
}
