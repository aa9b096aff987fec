/*
 * Gives client states a printable name and packs a sequence of NetValues into one byte buffer, to
 * be taken back in the same order; each stream either writes or reads.
 */
#include "ClientTypes.h"

#include "Wire.h"

namespace af::net {

const char* StateName(ClientState state) {
    switch (state) {
    case ClientState::PeerCreated: return "PeerCreated";
    case ClientState::ConnectingToServer: return "ConnectingToServer";
    case ClientState::Authenticating: return "Authenticating";
    case ClientState::ConnectedToServer: return "ConnectedToServer";
    case ClientState::JoiningLobby: return "JoiningLobby";
    case ClientState::JoinedLobby: return "JoinedLobby";
    case ClientState::Joining: return "Joining";
    case ClientState::Joined: return "Joined";
    case ClientState::Leaving: return "Leaving";
    case ClientState::Disconnecting: return "Disconnecting";
    case ClientState::Disconnected: return "Disconnected";
    }
    return "?";
}

SerializationStream SerializationStream::ForWriting() { return SerializationStream{}; }

SerializationStream SerializationStream::ForReading(std::vector<std::uint8_t> data) {
    SerializationStream s;
    s.writing = false;
    s.bytes = std::move(data);
    return s;
}

void SerializationStream::SendNext(const NetValue& value) {
    if (!writing) return;
    WireWriter writer(bytes);
    writer.Value(value, "stream");
}

NetValue SerializationStream::ReceiveNext() {
    if (writing || readPos >= bytes.size()) return std::monostate{};
    WireReader reader(std::span<const std::uint8_t>(bytes).subspan(readPos));
    NetValue value;
    if (!reader.Value(value, "stream")) {
        // After a bad value the start of the next one is unknown, so reading jumps to the end and
        // later calls return null.
        readPos = bytes.size();
        return std::monostate{};
    }
    // The reader saw only the unread tail. With 7 bytes holding an Int (5) and a Bool (2), the
    // first call leaves 2 remaining, so readPos becomes 5.
    readPos = bytes.size() - reader.Remaining();
    return value;
}

} // namespace af::net
