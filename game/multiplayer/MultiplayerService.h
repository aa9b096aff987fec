#pragma once
// The game's link to the multiplayer relay for one run: owns the service client (network I/O on
// its own thread, callbacks on the engine's main queue), hosts a relay inside this process when
// no relay address is set, creates the local copy of every networked tank the room instantiates
// (with its network identity and its stream components) and removes it again, and adds the
// room session (the engine's NetworkSession service) while a room is joined. An engine service
// that outlives scenes: the menu's connector and matchmaker and the battle's round controller
// all use the same one. Sends the state streams once per frame, after drawing's predecessor
// steps (FrameEnd).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "game/multiplayer/RelaySetting.h"
#include "platform/engine/Engine.h"
#include "platform/netservice/Client.h"

namespace af::net {
class RelayServer;
}

class NetworkIdentity;

// A component's callbacks from the run's client: added at its creation, removed when it goes.
// False (and nothing added) when the run has no multiplayer service.
bool ListenToRoom(af::Engine& engine, af::net::ClientListener& listener);
void StopListening(af::Engine& engine, af::net::ClientListener& listener);

struct MultiplayerSettings {
    mp::RelaySetting relay;                // none: host one here
    std::uint16_t hostPort = mp::DefaultRelayPort;
    std::string hostBind = "0.0.0.0";      // a hosted relay is reachable from the LAN
    int matchmakingSeconds = 120;          // the countdown a room this client creates gets
    float roundSeconds = 300;              // the round time a room this client creates gets
    float readyTimeoutSeconds = 30;        // the master starts without players not ready by then
    int connectTimeoutMs = 8000;
    bool offline = false;                  // rooms inside this client, nothing on the network (tests)
    std::string relayProblem;              // a relay setting that did not parse: shown, nothing connects
};

class MultiplayerService : public af::EngineSystem, private af::net::ClientListener {
public:
    MultiplayerService(af::Engine& engine, MultiplayerSettings settings);
    ~MultiplayerService() override;
    MultiplayerService(const MultiplayerService&) = delete;
    MultiplayerService& operator=(const MultiplayerService&) = delete;

    af::net::Client& Client() { return client; }
    const af::net::Client& Client() const { return client; }
    const MultiplayerSettings& Settings() const { return settings; }

    // Connects to the set relay, or hosts one here first (when its port is taken, another copy
    // on this machine hosts it: this one joins that). False, with the line the waiting screen
    // shows, when nothing could be started; a relay that does not answer is reported later, by
    // ConnectionProblem().
    bool Connect(std::string& problem);
    // Where this client connects ("127.0.0.1:5055").
    std::string RelayText() const { return target.Text(); }
    // The waiting screen's line about a relay hosted here ("Hosting a relay at 192.168.1.4:5055
    // (others play with --relay 192.168.1.4:5055)"); empty when the relay is elsewhere.
    const std::string& HostNote() const { return hostNote; }
    // Set once a connection attempt failed or an established connection was lost: the clear
    // line the waiting screen shows ("Cannot reach the relay at HOST:PORT: cause").
    const std::string& ConnectionProblem() const { return connectionProblem; }
    bool HostsRelay() const { return relay != nullptr; }
    std::uint16_t HostedPort() const;

    // Whether this client has been the room's master at any time since it joined.
    bool WasMaster() const { return wasMaster; }

    // The identities of the room's objects, by view id.
    void Register(NetworkIdentity& identity);
    void Unregister(NetworkIdentity& identity);
    NetworkIdentity* FindIdentity(std::int32_t viewId) const;
    const std::map<std::int32_t, NetworkIdentity*>& Identities() const { return identities; }
    // The actor that controls a view: its owner, or the master for the scenes' and the room's
    // own objects.
    std::int32_t ControllerOf(std::int32_t viewId) const;
    std::int32_t MasterActor() const;

    // A networked tank's local copy for `viewId`: the template's copy with its identity, the
    // stream parts of its hull, turret and gun, driven from another machine unless it is ours.
    af::Object* CreateNetworkTank(const std::string& templatePath, std::int32_t viewId, const af::Vec3& position,
                                  const af::Quat& rotation);
    // True for "Prefabs/Tanks/<a tank template this run has>".
    bool IsKnownTankTemplate(const std::string& templatePath) const;

    // Every networked object's drive follows who controls it now (after a change of master the
    // new master drives the bots).
    void RefreshControl();

    void FrameEnd(af::Engine&) override;

private:
    void OnInstantiate(const af::net::InstantiateInfo& info);
    void OnDestroyView(std::int32_t viewId);
    bool HostRelay(std::string& problem);

    void OnConnectionFailed(const std::string& cause) override;
    void OnDisconnected(const std::string& cause) override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnMasterClientSwitched(const af::net::NetPlayer& newMaster) override;

    void EndSession();

    af::Engine& engine;
    MultiplayerSettings settings;
    af::net::Client client;
    std::unique_ptr<af::net::RelayServer> relay;
    std::thread relayThread;
    std::atomic<bool> stopRelay{false};
    mp::RelayAddress target;
    std::string hostNote;
    std::string connectionProblem;
    bool wasMaster = false;
    std::map<std::int32_t, NetworkIdentity*> identities;
};
