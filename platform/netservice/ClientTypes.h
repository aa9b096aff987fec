#pragma once
// What the multiplayer client hands to the game: settings, rooms, players, the listener of its
// callbacks, and the small interface a networked object ("view") implements. The engine
// binding (a network identity component) implements NetView and sets the instantiation hook;
// this layer knows nothing of engine objects.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "NetValue.h"
#include "Protocol.h"

namespace af::net {

// The client's detailed state; StateName gives the text the waiting screen shows.
enum class ClientState : std::uint8_t {
    PeerCreated,         // never connected
    ConnectingToServer,  // UDP connection under way
    Authenticating,      // connected, hello sent, waiting for the welcome
    ConnectedToServer,
    JoiningLobby,
    JoinedLobby,
    Joining,             // creating or joining a room
    Joined,              // in a room
    Leaving,
    Disconnecting,
    Disconnected,
};
const char* StateName(ClientState state);

enum class ConnectionState : std::uint8_t { Disconnected, Connecting, Connected, Disconnecting };

struct ConnectSettings {
    std::string host = "127.0.0.1";
    std::uint16_t port = 5055;
    bool offline = false;       // rooms are local, calls loop back, nothing goes on the wire
    bool autoJoinLobby = true;  // join the lobby once connected and after leaving a room
    int sendRate = 15;          // state-stream sends per second
    int timeoutMs = 8000;       // silence after which the connection counts as lost
    std::string localAddress;   // the local IP address to send from (empty: any)
};

struct RoomOptions {
    int maxPlayers = 16;
    bool open = true;
    bool visible = true;
    PropertyTable customProperties;
    std::vector<std::string> lobbyProperties;  // keys shown in the lobby's room list
    // What only the room's master may do, declared once at creation and enforced by the relay:
    // remote-call methods, and room property keys it alone writes (or deletes).
    std::vector<std::string> masterOnlyCalls;
    std::vector<std::string> masterOnlyRoomKeys;
};

// A room as the lobby lists it.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    PropertyTable customProperties;  // only the lobby-listed keys
};

struct NetPlayer {
    std::int32_t actorNumber = 0;
    PropertyTable customProperties;
    bool isLocal = false;
};

// The room this client is in.
struct RoomState {
    std::string name;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    PropertyTable customProperties;
    std::vector<std::string> lobbyProperties;
    std::vector<std::string> masterOnlyCalls;
    std::vector<std::string> masterOnlyRoomKeys;
    std::vector<NetPlayer> players;  // in join order
    std::int32_t masterActor = 0;
    int PlayerCount() const { return static_cast<int>(players.size()); }
};

struct RpcInfo {
    std::int32_t sender = 0;               // stamped by the server
    std::uint32_t serverTimestamp = 0;     // when the server relayed it (ms)
    std::int32_t viewId = 0;
};

struct StreamInfo {
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
};

// The per-object state stream: written on the controlling client, read on the others, one
// value after another in the order the game's records fix.
class SerializationStream {
public:
    static SerializationStream ForWriting();
    static SerializationStream ForReading(std::vector<std::uint8_t> bytes);

    bool IsWriting() const { return writing; }
    bool IsReading() const { return !writing; }

    void SendNext(const NetValue& value);
    // The next value; null when the record is exhausted or does not decode.
    NetValue ReceiveNext();
    // Both directions in one call: writes `value` or reads into it (if the type matches).
    template <class T>
    bool Serialize(T& value) {
        if (writing) {
            SendNext(NetValue(value));
            return true;
        }
        NetValue next = ReceiveNext();
        if (!std::holds_alternative<T>(next)) return false;
        value = std::get<T>(next);
        return true;
    }
    bool Empty() const { return bytes.empty(); }
    bool AtEnd() const { return readPos >= bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }

private:
    bool writing = true;
    std::vector<std::uint8_t> bytes;
    std::size_t readPos = 0;
};

// A networked object, registered with the client by view id.
class NetView {
public:
    virtual ~NetView() = default;
    // A remote call addressed to this object by method name.
    virtual void OnRemoteCall(std::string_view method, const ValueList& args, const RpcInfo& info) = 0;
    // Writing on the controlling client at the send rate; reading on the others on arrival.
    virtual void OnSerializeView(SerializationStream& stream, const StreamInfo& info) {}
};

struct InstantiateInfo {
    std::int32_t viewId = 0;
    std::string templatePath;
    std::int32_t owner = 0;       // 0: scene-owned (controlled by the master client)
    std::int32_t creator = 0;
    NetVector3 position;
    NetRotation rotation;
    std::uint8_t group = 0;
    ValueList data;
    bool isMine = false;
};
// The game creates its local object for a networked instantiation and registers its view.
using InstantiateHook = std::function<void(const InstantiateInfo&)>;
// The game removes its local object (its owner left, it was destroyed, the room was left).
using DestroyHook = std::function<void(std::int32_t viewId)>;

// The client's callbacks, all on the main thread. Override what you need.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    virtual void OnConnectedToServer() {}
    virtual void OnConnectionFailed(const std::string& cause) {}  // never connected, or refused
    virtual void OnDisconnected(const std::string& cause) {}      // an established connection ended
    virtual void OnJoinedLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(FailCode code, const std::string& message) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(FailCode code, const std::string& message) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const NetPlayer& player) {}
    virtual void OnPlayerLeftRoom(const NetPlayer& player) {}
    virtual void OnMasterClientSwitched(const NetPlayer& newMaster) {}
    virtual void OnRoomPropertiesUpdate(const PropertyTable& changed) {}
    // The same update with the actor whose write it was (the relay's stamp), right after
    // OnRoomPropertiesUpdate: a writer of a conditional update learns here that it went through.
    virtual void OnRoomPropertiesUpdateBy(const PropertyTable& changed, std::int32_t sender) {}
    virtual void OnRoomPropertiesUpdateFailed(const std::string& message) {}
    virtual void OnRoomStateUpdate(bool open, bool visible) {}
    virtual void OnPlayerPropertiesUpdate(const NetPlayer& player, const PropertyTable& changed) {}
    // The relay refused something else this client sent: player properties, an instantiation, a
    // remote call, more view ids (a budget, or the room's master-only declaration).
    virtual void OnOperationRefused(Operation operation, FailCode code, const std::string& reason) {}
};

struct ClientStats {
    std::uint64_t messagesSent = 0;
    std::uint64_t messagesReceived = 0;
    std::uint64_t streamsSent = 0;
    std::uint64_t streamsReceived = 0;
    std::uint64_t rpcsReceived = 0;
    std::uint64_t malformed = 0;
};

} // namespace af::net
