#pragma once
// The network half of the battle's spawner. Every client spawns its own tank as a networked
// object it controls, on its side's spawn point of the room's area, and reports ready; when
// every player of the room is ready (or the ready time-out has passed: a player whose game
// crashed while loading does not hold the room for ever), the master fills both sides with
// bots up to six tanks as scene-owned networked objects and starts the round. Sits beside the
// SpawnManager on the battle's hub; its MultiplayerSpawn is the spawner's network spawn.
#include <string>

#include "game/data/Tank.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/netservice/ClientTypes.h"

class Area;
class SpawnManager;
class TankController;

class NetworkSpawner : public af::Component, private af::net::ClientListener {
public:
    SpawnManager* spawnManager = nullptr;

    static constexpr float BotSpawnDelay = 0.5f;
    static constexpr float FreeRadius = 5;

    void MultiplayerSpawn();
    void SpawnNetworkBots();
    void SpawnBots(Tank::AllyType team);
    // False when a tank (anything with a TankController on itself or a parent) stands within 5
    // units of `center`.
    bool CheckOnFree(const af::Vec3& center) const;
    // How many players of the room report ready.
    int ReadyPlayers() const;
    bool BotsScheduled() const { return botsScheduled; }
    // The reaction to a change of any player's properties: on the master, before the round,
    // once every player is ready, the bots are scheduled (once) for 0.5 s later.
    void CheckReadiness();

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void OnPlayerPropertiesUpdate(const af::net::NetPlayer& player, const af::net::PropertyTable& changed) override;
    void OnPlayerLeftRoom(const af::net::NetPlayer& player) override;
    void OnMasterClientSwitched(const af::net::NetPlayer& newMaster) override;
    void ScheduleBots(const char* why);
    Area* RoomArea() const;
    bool RoundRunning() const;

    bool botsScheduled = false;  // a second schedule inside the 0.5 s wait is ignored
    bool listening = false;
    double readySince = -1;      // when the master started waiting for the players to be ready
};
