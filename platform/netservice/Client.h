#pragma once
// The multiplayer client: an ordinary object, so a process may hold many (tests, netbench).
// It speaks the relay protocol over ENet, or runs a local room in offline mode.
//
// Threads: constructed with a MainQueue, network I/O runs on a background thread and every
// callback is posted to that queue (the engine drains it once per frame, before the fixed
// steps). Constructed without one, the client is polled: Update() does the I/O on the calling
// thread. Either way, call Update() once per frame on the main thread; it sends the state
// streams at the send rate. All other methods are main-thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ClientTypes.h"

namespace af {
class MainQueue;
}

namespace af::net {

class Client {
public:
    explicit Client(MainQueue& queue);
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void AddListener(ClientListener* listener);
    void RemoveListener(ClientListener* listener);
    void SetInstantiateHook(InstantiateHook hook);
    void SetDestroyHook(DestroyHook hook);

    // Connection. Connect works from the initial or the disconnected state only.
    bool Connect(const ConnectSettings& settings, std::string_view gameVersion);
    void Disconnect();
    // Offline mode: "connects" at once to a room server inside this client.
    void SetOfflineMode(bool offline);
    bool OfflineMode() const;
    ClientState State() const;
    const char* DetailedStateName() const { return StateName(State()); }
    ConnectionState Connection() const;
    bool IsConnected() const;  // welcomed by a server (or offline), in any state up to a room
    bool InLobby() const { return State() == ClientState::JoinedLobby; }
    bool InRoom() const { return State() == ClientState::Joined; }
    const std::string& GameVersion() const;

    // Lobby and rooms.
    bool JoinLobby();
    bool LeaveLobby();
    const std::vector<RoomInfo>& RoomList() const;
    bool CreateRoom(std::string_view name, const RoomOptions& options);
    bool JoinRoom(std::string_view name);
    bool LeaveRoom();
    const RoomState* CurrentRoom() const;  // null outside a room

    // Properties. An unconditional room update is applied locally at once and echoed by the
    // server to everyone; a conditional one (expected non-empty) only when the server accepts.
    // Keys the room reserved to its master (RoomOptions::masterOnlyRoomKeys) are refused here,
    // and by the relay, unless this client is the master.
    bool SetRoomProperties(const PropertyTable& properties, const PropertyTable& expected = {});
    bool SetRoomOpenVisible(bool open, bool visible);  // master client only (the server checks)
    bool SetPlayerProperties(std::int32_t actor, const PropertyTable& properties);  // own only (the server checks)
    bool SetLocalPlayerProperties(const PropertyTable& properties);

    // Players.
    std::int32_t LocalActor() const;
    const NetPlayer* LocalPlayer() const;
    const NetPlayer* MasterClient() const;
    bool IsMasterClient() const;
    const std::vector<NetPlayer>& PlayerList() const;
    const NetPlayer* FindPlayer(std::int32_t actor) const;

    // Server time stamp in milliseconds (wraps at 2^32, read as a signed int as the game does).
    std::int32_t ServerTimestamp() const;
    int RoundTripMs() const;

    // Networked objects. Instantiate runs the instantiation hook at once and returns the view
    // id (granted by the server in blocks); 0 if not in a room.
    std::int32_t Instantiate(std::string_view templatePath, NetVector3 position = {}, NetRotation rotation = {}, std::uint8_t group = 0, ValueList data = {});
    std::int32_t InstantiateSceneObject(std::string_view templatePath, NetVector3 position = {}, NetRotation rotation = {}, std::uint8_t group = 0, ValueList data = {});
    bool Destroy(std::int32_t viewId);
    // Scene-authored objects (ids below kFirstInstantiatedViewId) register themselves too.
    void RegisterView(std::int32_t viewId, NetView* view);
    void UnregisterView(std::int32_t viewId);
    NetView* FindView(std::int32_t viewId) const;
    bool IsMine(std::int32_t viewId) const;
    std::int32_t OwnerOf(std::int32_t viewId) const;  // 0 for scene-owned or unknown

    // Remote calls by method name. All and AllBuffered run on this client at once. A method the
    // room declared master-only (RoomOptions::masterOnlyCalls) is refused here, and by the
    // relay, unless this client is the master.
    bool Rpc(std::int32_t viewId, std::string_view method, RpcTarget target, ValueList args = {});
    bool RpcTo(std::int32_t viewId, std::string_view method, std::int32_t actor, ValueList args = {});

    // State streams.
    void SetSendRate(int perSecond);
    int SendRate() const;

    // Level loading: while paused, everything that arrives is held, and delivered in order on
    // resume. Streams are not sent while paused.
    void SetMessageQueueRunning(bool running);
    bool IsMessageQueueRunning() const;

    void Update();
    ClientStats Stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace af::net
