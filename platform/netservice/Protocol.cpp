/*
 * Turns a received datagram into a typed message, and derives a text and a hash of the protocol
 * from the same message lists. The first byte selects the message type and that type's Serialize
 * reads the rest. Run with a describer instead of a reader, the same Serialize supplies the text
 * that is hashed.
 */
#include "Protocol.h"

namespace af::net {
namespace {

// Reads into a fresh message, so `out` is untouched on failure. Leftover bytes are an error too,
// which catches a sender whose message is longer than the layout here.
template <class Variant, class M>
bool DecodeAs(std::span<const std::uint8_t> body, Variant& out, std::string& error) {
    M message;
    WireReader reader(body);
    if (!message.Serialize(reader)) {
        error = std::string(M::kName) + "." + reader.Error();
        return false;
    }
    if (!reader.AtEnd()) {
        error = std::string(M::kName) + ": " + std::to_string(reader.Remaining()) + " trailing bytes";
        return false;
    }
    out = std::move(message);
    return true;
}

template <class M>
void Describe(std::string& text) {
    WireDescriber describer;
    M message{};
    message.Serialize(describer);
    text += std::string(M::kName) + "#" + std::to_string(M::kId) + (M::kDelivery == Delivery::Reliable ? " R" : " U") + "(" + describer.text + ")\n";
}

} // namespace

bool Decode(std::span<const std::uint8_t> bytes, ClientMessage& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty datagram";
        return false;
    }
    // The empty check above must come first, as subspan(1) needs at least one byte. An id alone
    // leaves an empty body.
    auto body = bytes.subspan(1);
    switch (bytes[0]) {
#define AF_NET_CASE(Name, Id, How) \
    case Id: return DecodeAs<ClientMessage, Name>(body, out, error);
        AF_NET_UP_MESSAGES(AF_NET_CASE)
#undef AF_NET_CASE
    }
    error = "unknown client message id " + std::to_string(bytes[0]);
    return false;
}

bool Decode(std::span<const std::uint8_t> bytes, ServerMessage& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty datagram";
        return false;
    }
    auto body = bytes.subspan(1);
    switch (bytes[0]) {
#define AF_NET_CASE(Name, Id, How) \
    case Id: return DecodeAs<ServerMessage, Name>(body, out, error);
        AF_NET_DOWN_MESSAGES(AF_NET_CASE)
#undef AF_NET_CASE
    }
    error = "unknown server message id " + std::to_string(bytes[0]);
    return false;
}

// Both directions share one switch, so an id used twice, even once up and once down, does not
// compile.
const char* MessageName(std::uint8_t id) {
    switch (id) {
#define AF_NET_CASE(Name, Id, How) \
    case Id: return #Name;
        AF_NET_UP_MESSAGES(AF_NET_CASE)
        AF_NET_DOWN_MESSAGES(AF_NET_CASE)
#undef AF_NET_CASE
    }
    return "?";
}

std::string ProtocolDescription() {
    std::string text = "armorfall-relay v" + std::to_string(kProtocolVersion) + "\n";
#define AF_NET_DESCRIBE(Name, Id, How) Describe<Name>(text);
    AF_NET_UP_MESSAGES(AF_NET_DESCRIBE)
    AF_NET_DOWN_MESSAGES(AF_NET_DESCRIBE)
#undef AF_NET_DESCRIBE
    // Value tags are part of the encoding too.
    for (int t = 0; t <= static_cast<int>(ValueType::Rotation); ++t) text += std::string(TypeName(static_cast<ValueType>(t))) + "=" + std::to_string(t) + ";";
    return text;
}

// 32-bit FNV-1a over the description, computed on the first call and then reused. Renaming a
// message or reordering the lists changes it even if the encoded bytes stay the same.
std::uint32_t ProtocolHash() {
    static const std::uint32_t hash = [] {
        std::uint32_t h = 2166136261u;
        for (unsigned char c : ProtocolDescription()) {
            h ^= c;
            h *= 16777619u;
        }
        return h;
    }();
    return hash;
}

} // namespace af::net
