#pragma once
// Connects the game to the multiplayer relay when enabled, enters the first room the
// matchmaker's choice returns from the lobby (or creates one: 16 players, a random map and
// area, 300 s of round), counts the local player into its side and writes the player's
// properties, and keeps the side counts right when players leave. The side counts change by
// the service's conditional update, one at a time and again when another write came first, so
// two players entering at once both count; a departure is counted once, by the master (the new
// master when the master itself left). Sits in the menu scene (the multiplayer waiting screen).
#include <deque>
#include <optional>
#include <string>

#include "game/data/Tank.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/netservice/ClientTypes.h"

class Matchmaker;
class MultiplayerScreen;
class PlayerData;

class MultiplayerConnector : public af::Component, private af::net::ClientListener {
public:
    static inline const af::PerRun<MultiplayerConnector> instance{};
    // The run's connector: the registered one, else the one on a scene object named
    // "MultiplayerConnector", else a new object of that name with one.
    static MultiplayerConnector* Instance(af::Engine& engine);

    PlayerData* playerData = nullptr;
    Matchmaker* matchmaker = nullptr;
    MultiplayerScreen* multiPlayerScreen = nullptr;

    bool IsConnected() const;
    void Connect();
    void CreateRoom();
    // Counts the local player into (false) or out of (true) its side.
    void ChangeRoomPropeties(bool disconnect);
    void SetPlayerProperties();
    std::string SetTank();
    int GetSpawnPointIndex(Tank::AllyType team) const;
    void DisconnectFromServer();

    // "Player" and four digits.
    static std::string RandomPlayerName(af::Engine& engine);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    struct CountChange {
        int side = 0;
        int delta = 0;
    };
    // Queues a change of a side's count; only one is on its way at a time.
    void ChangeCount(int side, int delta);
    void SendNextCount();

    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<af::net::RoomInfo>& rooms) override;
    void OnCreatedRoom() override;
    void OnJoinedRoom() override;
    void OnRoomPropertiesUpdate(const af::net::PropertyTable& changed) override;
    void OnRoomPropertiesUpdateBy(const af::net::PropertyTable& changed, std::int32_t sender) override;
    void OnRoomPropertiesUpdateFailed(const std::string& message) override;
    void OnPlayerLeftRoom(const af::net::NetPlayer& player) override;
    void OnMasterClientSwitched(const af::net::NetPlayer& newMaster) override;
    void OnLeftRoom() override;
    void OnConnectionFailed(const std::string& cause) override;
    void OnDisconnected(const std::string& cause) override;

    std::deque<CountChange> counts;
    bool countInFlight = false;
    std::optional<int> departedMastersSide;  // the master left: the next master counts it
    bool listening = false;
    bool choosing = false;  // a create or join is under way
};
