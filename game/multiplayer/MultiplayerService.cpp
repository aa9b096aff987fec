/*
 * Builds and tears down what this process needs to play over a relay, then turns the client's
 * callbacks into engine objects. Connect picks the target address, hosting a relay on a second
 * thread if no other is set, and the client reports back through the listener methods and two
 * hooks. Joining a room adds the RoomSession service, and leaving or losing the connection removes
 * it. The instantiate hook builds a tank whose NetworkIdentity enters itself in the identities
 * map; lookups, control changes and the destroy hook all work from that map.
 */
#include "game/multiplayer/MultiplayerService.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "game/battle/GameManager.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/NetworkBarrel.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/NetworkMainGun.h"
#include "game/multiplayer/NetworkTank.h"
#include "game/multiplayer/RemoteCalls.h"
#include "game/multiplayer/RoomSession.h"
#include "platform/engine/Log.h"
#include "platform/netservice/RelayServer.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

namespace {

// The first IPv4 address of this machine that others on the LAN can reach; loopback if none.
std::string LanAddress() {
    // getifaddrs allocates the list, so every path after its success must reach freeifaddrs; on
    // failure there is nothing to free and loopback is returned.
    ifaddrs* list = nullptr;
    std::string found = "127.0.0.1";
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address at all, and the cast to sockaddr_in below is valid only
        // for AF_INET entries.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        if (std::string(text).rfind("127.", 0) == 0) continue;
        found = text;
        break;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

// The result tells the caller whether a StopListening is owed later; NetworkSpawner keeps it in
// its listening flag.
bool ListenToRoom(af::Engine& engine, af::net::ClientListener& listener) {
    MultiplayerService* service = engine.Service<MultiplayerService>();
    if (service) service->Client().AddListener(&listener);
    return service != nullptr;
}

// Does nothing once the service is gone, so a component destroyed late may still call it.
void StopListening(af::Engine& engine, af::net::ClientListener& listener) {
    if (MultiplayerService* service = engine.Service<MultiplayerService>()) service->Client().RemoveListener(&listener);
}

// ---- RoomSession

bool RoomSession::IsMasterClient() const { return service.Client().IsMasterClient(); }

// Null for an id with no registered identity, so callers must check the result.
NetworkView* RoomSession::FindView(std::int32_t viewId) const { return service.FindIdentity(viewId); }

// The round controller is looked up at each call, and the event is dropped when the scene has
// none.
void RoomSession::OnTankDestrroy(TankController& tank) {
    if (MultiplayerManager* round = MultiplayerManager::instance(engine)) round->OnTankDestrroy(tank);
}

void RoomSession::ShowSwitchCamButton() {
    if (MultiplayerManager* round = MultiplayerManager::instance(engine)) round->ShowSwitchCamButton();
}

// ---- MultiplayerService

MultiplayerService::MultiplayerService(af::Engine& e, MultiplayerSettings s)
    : engine(e), settings(std::move(s)), client(e.queue) {
    // The client now holds this object's address in three places, the listener and both hooks; the
    // destructor has to take back all three.
    client.AddListener(this);
    client.SetInstantiateHook([this](const af::net::InstantiateInfo& info) { OnInstantiate(info); });
    client.SetDestroyHook([this](std::int32_t viewId) { OnDestroyView(viewId); });
}

MultiplayerService::~MultiplayerService() {
    // Hooks and listener go before Disconnect, so nothing the disconnect triggers can call into an
    // object that is being destroyed.
    client.SetInstantiateHook({});
    client.SetDestroyHook({});
    client.RemoveListener(this);
    client.Disconnect();
    // The relay thread uses both relay and stopRelay, so it is told to stop and joined before
    // either goes away. Destroying a std::thread that is still joinable would end the process.
    if (relay) {
        stopRelay = true;
        if (relayThread.joinable()) relayThread.join();
        relay->Shutdown();
    }
}

// Gives 0 when this process joined another copy's relay, even though target then holds a real
// port.
std::uint16_t MultiplayerService::HostedPort() const { return relay ? relay->Port() : 0; }

// Both outcomes set target and hostNote and return true. When Start fails, relay stays null, so a
// later Connect tries to host again.
bool MultiplayerService::HostRelay(std::string& problem) {
    af::net::RelayServerSettings s;
    s.bind = settings.hostBind;
    s.port = settings.hostPort;
    s.statusIntervalSeconds = 300;
    auto server = std::make_unique<af::net::RelayServer>(s);
    std::string error;
    if (!server->Start(error)) {
        // The port is taken: most likely another copy of the game on this machine hosts a relay
        // there. Join it; if it is something else, the connection fails and says so.
        af::Log::Info("multiplayer: no relay hosted here (" + error + "); joining the one on this machine's port " +
                      std::to_string(settings.hostPort));
        target = mp::RelayAddress{"127.0.0.1", settings.hostPort};
        hostNote = "Playing through the relay another copy hosts on this machine (127.0.0.1:" +
                   std::to_string(settings.hostPort) + ")";
        return true;
    }
    // The member must be set before the thread starts, because the lambda reads relay through
    // this.
    relay = std::move(server);
    relayThread = std::thread([this] { relay->Run(stopRelay); });
    const std::uint16_t port = relay->Port();
    // This client goes through loopback whatever address is advertised to the others.
    target = mp::RelayAddress{"127.0.0.1", port};
    const std::string lan = (settings.hostBind == "127.0.0.1" ? std::string("127.0.0.1") : LanAddress()) + ":" +
                            std::to_string(port);
    hostNote = "Hosting a relay at " + lan + " (others play with --relay " + lan + ")";
    af::Log::Info("multiplayer: " + hostNote);
    (void)problem;
    return true;
}

bool MultiplayerService::Connect(std::string& problem) {
    // Clears the failure of an earlier attempt, so the waiting screen doesn't show a stale line
    // during this one.
    connectionProblem.clear();
    if (!settings.relayProblem.empty()) {
        connectionProblem = problem = settings.relayProblem;
        return false;
    }
    // The order sets the precedence: offline beats a set relay, which beats hosting. If a relay
    // already runs here from an earlier call, target still points at it and is kept.
    if (settings.offline) {
        target = mp::RelayAddress{"offline", 0};
    } else if (settings.relay.relay) {
        target = *settings.relay.relay;
    } else if (!relay && !HostRelay(problem)) {
        return false;
    }
    af::net::ConnectSettings connect;
    connect.host = target.host;
    connect.port = target.port;
    connect.timeoutMs = settings.connectTimeoutMs;
    connect.offline = settings.offline;
    af::Log::Info("Connect");
    // False here means the attempt couldn't even start; a relay that doesn't answer arrives later
    // through OnConnectionFailed.
    if (!client.Connect(connect, mp::GameVersion)) {
        problem = "Couldn't connect to server";
        af::Log::Warning(problem);
        return false;
    }
    return true;
}

void MultiplayerService::OnConnectionFailed(const std::string& cause) {
    connectionProblem = "Cannot reach the relay at " + target.Text() + ": " + cause;
    af::Log::Warning("multiplayer: " + connectionProblem);
}

void MultiplayerService::OnDisconnected(const std::string& cause) {
    connectionProblem = "Lost the connection to the relay at " + target.Text() + ": " + cause;
    af::Log::Warning("multiplayer: " + connectionProblem);
    EndSession();
}

// Each join resets wasMaster to the present state. After that it is only ever raised, by
// OnMasterClientSwitched, so it stays true if another player takes over.
void MultiplayerService::OnJoinedRoom() {
    wasMaster = client.IsMasterClient();
    if (!engine.Service<NetworkSession>()) engine.AddService<NetworkSession, RoomSession>(*this);
}

void MultiplayerService::OnLeftRoom() { EndSession(); }

// The check lets a leave and a disconnect arrive one after the other without removing the service
// twice.
void MultiplayerService::EndSession() {
    if (engine.Service<NetworkSession>()) engine.RemoveService<NetworkSession>();
}

// Control is refreshed whoever the new master is, because the drives of ownerless tanks change
// hands on the old master's machine as well as on the new one's.
void MultiplayerService::OnMasterClientSwitched(const af::net::NetPlayer& newMaster) {
    if (newMaster.isLocal) wasMaster = true;
    RefreshControl();
}

void MultiplayerService::FrameEnd(af::Engine&) { client.Update(); }

// The map stores a plain pointer that it doesn't own, so an identity must unregister before it
// dies. A second identity with the same id replaces the first.
void MultiplayerService::Register(NetworkIdentity& identity) {
    identities[identity.ViewId()] = &identity;
    client.RegisterView(identity.ViewId(), &identity);
}

// The pointer comparison keeps an old identity from removing a newer one registered under its id.
// It also makes a second call harmless, which happens when OnDestroyView unregisters and the
// identity's own OnDestroyed follows.
void MultiplayerService::Unregister(NetworkIdentity& identity) {
    auto it = identities.find(identity.ViewId());
    if (it == identities.end() || it->second != &identity) return;
    identities.erase(it);
    client.UnregisterView(identity.ViewId());
}

NetworkIdentity* MultiplayerService::FindIdentity(std::int32_t viewId) const {
    auto it = identities.find(viewId);
    return it == identities.end() ? nullptr : it->second;
}

std::int32_t MultiplayerService::MasterActor() const {
    const af::net::RoomState* room = client.CurrentRoom();
    return room ? room->masterActor : 0;
}

// Owner 0 marks a view no player owns. With master 1, a view owned by actor 3 gives 3 and an
// ownerless one gives 1; outside a room the ownerless one gives 0.
std::int32_t MultiplayerService::ControllerOf(std::int32_t viewId) const {
    const std::int32_t owner = client.OwnerOf(viewId);
    return owner != 0 ? owner : MasterActor();
}

// The path must be longer than the prefix, so "Prefabs/Tanks/" alone is refused, and the engine
// must have the template too.
bool MultiplayerService::IsKnownTankTemplate(const std::string& path) const {
    const std::string prefix = mp::TankTemplatePrefix;
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && engine.HasTemplate(path);
}

// Returns null if the template can't be instantiated. The identity is added first because the
// steps below register stream parts with it and ask it who controls the tank.
af::Object* MultiplayerService::CreateNetworkTank(const std::string& templatePath, std::int32_t viewId,
                                                  const af::Vec3& position, const af::Quat& rotation) {
    af::Object* object = engine.Instantiate(templatePath, position, rotation);
    if (!object) return nullptr;
    auto* identity = object->AddComponent<NetworkIdentity>(viewId);
    if (auto* tank = object->GetComponent<TankController>()) tank->networkView = identity;
    // Hull, turret, barrel: records carry no label here and are read back in the order observed,
    // so that order must be the same on every machine.
    identity->Observe(*object->AddComponent<NetworkTank>());
    if (auto* gun = object->GetComponent<af::GunController>()) {
        if (af::Object* turret = gun->Turret()) identity->Observe(*turret->AddComponent<NetworkMainGun>());
        if (af::Object* barrel = gun->MainGun()) identity->Observe(*barrel->AddComponent<NetworkBarrel>());
    }
    // Right only for the moment of creation; RefreshControl repeats it when the master changes.
    if (auto* drive = object->GetComponent<af::DriveController>()) drive->externalControl = !identity->IsMine();
    return object;
}

// The path comes from the room, so it is checked before anything is created. A refused view gets
// no identity, and FindIdentity then returns null for its id.
void MultiplayerService::OnInstantiate(const af::net::InstantiateInfo& info) {
    if (!IsKnownTankTemplate(info.templatePath)) {
        af::Log::Warning("multiplayer: refused to instantiate '" + info.templatePath + "' (view " +
                         std::to_string(info.viewId) + ", from actor " + std::to_string(info.creator) +
                         "): not a tank template of this game");
        return;
    }
    CreateNetworkTank(info.templatePath, info.viewId, {info.position.x, info.position.y, info.position.z},
                      af::Quat{info.rotation.x, info.rotation.y, info.rotation.z, info.rotation.w}.Normalized());
}

// Unregistering comes first, so lookups stop finding the tank while its objects are being
// destroyed. An unknown id, such as that of a refused view, is ignored.
void MultiplayerService::OnDestroyView(std::int32_t viewId) {
    NetworkIdentity* identity = FindIdentity(viewId);
    if (!identity) return;
    Unregister(*identity);
    // A departed player's tank takes its bar out of its team's column.
    const GameManager* gm = GameManager::instance(engine);
    const TankController* tank = identity->GetObject().GetComponent<TankController>();
    // The info component may sit deep inside the bar, so the loop climbs until the parent is a
    // team container and destroys that topmost piece, not just the component's own object.
    if (gm && tank && tank->ingameTankInfo)
        for (af::Object* bar = &tank->ingameTankInfo->GetObject(); bar; bar = bar->Parent())
            if (bar->Parent() && (bar->Parent() == gm->leftTeamContainer || bar->Parent() == gm->rightTeamContainer)) {
                engine.Destroy(bar);
                break;
            }
    engine.Destroy(&identity->GetObject());
}

void MultiplayerService::RefreshControl() {
    for (const auto& [id, identity] : identities) {
        if (!identity) continue;
        if (auto* drive = identity->GetObject().GetComponent<af::DriveController>())
            drive->externalControl = !identity->IsMine();
    }
}
