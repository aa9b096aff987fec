#pragma once
// Matchmaking in the menu: picks the room a player enters from the lobby's list, draws the map
// of a new room, runs the room's shared countdown (every player counts to the same moment from
// the server time the creator wrote) on the waiting screen, and at its end has the master close
// the room and send "ToGame", on which every client loads the room's map. A scene object with
// a network identity (its "ToGame" receiver checks the sender is the master).
#include <optional>
#include <string>

#include "game/data/Tank.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/netservice/ClientTypes.h"

namespace af {
class Object;
}
class MultiplayerScreen;
class PlayerData;

class Matchmaker : public af::Component, private af::net::ClientListener {
public:
    static inline const af::PerRun<Matchmaker> instance{};

    int mathmakingDuration = 120;  // seconds a room this client creates counts down
    float _timer = 0;
    bool startTimer = false;

    PlayerData* playerData = nullptr;
    MultiplayerScreen* multiPlayerScreen = nullptr;
    af::Object* loading = nullptr;

    // The first room of the lobby's list whose count for `team`, halved, is below its size.
    std::optional<af::net::RoomInfo> FindNotFullRoom(Tank::AllyType team) const;
    std::string GetRandomMap() const;
    void StartTimer();
    static std::string FormatTime(double seconds);
    // Receiver of "ToGame": the loading overlay, then the room's map; once per room.
    void ToGame();
    // The room's countdown, once both of its keys are there: duration minus the seconds since
    // the start, counted on the server's clock across its 32-bit wrap.
    bool JoinCountdown();
    static float CountdownLeft(std::int32_t durationSeconds, std::int32_t startMs, std::int32_t nowMs);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void OnCreatedRoom() override;
    void OnJoinedRoom() override;
    void OnRoomPropertiesUpdate(const af::net::PropertyTable& changed) override;

    std::string toGameRoom;  // the room whose "ToGame" this client acted on
    bool listening = false;
};
