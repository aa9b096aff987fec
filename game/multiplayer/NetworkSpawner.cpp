/*
 * Brings the tanks of a networked battle into the scene and starts the round. Each client calls
 * MultiplayerSpawn for its own tank, which ends by marking that player ready in its room
 * properties. On the master, property changes, departures and a change of master all lead to
 * CheckReadiness, and OnFrame adds a time-out. Either way ScheduleBots runs the delayed
 * SpawnNetworkBots, which fills both sides and sends StartRound. The shared state is readySince,
 * when the wait began, and botsScheduled, which keeps the bots from being scheduled twice.
 */
#include "game/multiplayer/NetworkSpawner.h"

#include <string_view>

#include "game/battle/Area.h"
#include "game/battle/GameManager.h"
#include "game/battle/MissionManager.h"
#include "game/battle/SpawnManager.h"
#include "game/combat/Detecter.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "game/multiplayer/CallReceivers.h"
#include "game/multiplayer/MultiplayerConnector.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/PlayerProperty.h"
#include "game/multiplayer/RemoteCalls.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/engine/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"

namespace {

MultiplayerService* ServiceOf(const af::Engine& engine) { return engine.Service<MultiplayerService>(); }

// Nazy uses the second list and any other team the first.
const std::vector<af::Object*>& SpawnList(const Area& area, Tank::AllyType team) {
    return team == Tank::AllyType::Nazy ? area.spawnPoints2 : area.spawnPoints1;
}

// Places a networked tank's copy (instantiated at the origin) on a spawn point, body and all.
void Place(af::Object& tank, const af::Object& point) {
    // The body keeps a pose of its own, so object and body are both moved; otherwise the two would
    // disagree about where the tank is. Zero velocity drops any motion from before the move.
    tank.SetPosition(point.Position());
    tank.SetRotation(point.Rotation());
    if (auto* body = tank.GetComponent<af::Body>()) {
        body->SetPosition(point.Position());
        body->SetRotation(point.Rotation());
        body->SetVelocity(af::Vec3::Zero());
    }
}

// Null when there is no round controller or it carries no view; callers then skip their call.
NetworkView* RoundView(af::Engine& engine) {
    MultiplayerManager* round = MultiplayerManager::instance(engine);
    return round ? round->GetObject().GetComponent<NetworkView>() : nullptr;
}

}  // namespace

void NetworkSpawner::OnCreate() {
    // Remembered so that OnDestroyed removes only a listener that was really added.
    listening = ListenToRoom(GetEngine(), *this);
}

void NetworkSpawner::OnDestroyed() {
    if (listening) StopListening(GetEngine(), *this);
}

// Needs the game manager, a mission manager with at least one area, and a joined room; null if one
// is lacking. The check for an empty list is also what makes the fallback to index 0 valid.
Area* NetworkSpawner::RoomArea() const {
    const GameManager* gm = GameManager::instance(GetEngine());
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!gm || !gm->missionManager || gm->missionManager->areas.empty() || !room) return nullptr;
    const std::vector<Area*>& areas = gm->missionManager->areas;
    // The number comes from the room's properties, so it may not fit this map. With 3 areas, 0 to
    // 2 are accepted, while 3 or -1 falls back to 0.
    int index = room->customProperties.GetInt(RoomProperty::AreaNumber, 0);
    if (index < 0 || index >= static_cast<int>(areas.size())) {
        af::Log::Warning("multiplayer: the room's area number " + std::to_string(index) + " is not one of the map's " +
                         std::to_string(areas.size()) + " areas; the first is used");
        index = 0;
    }
    return areas[static_cast<size_t>(index)];
}

// The order matters: the tank must exist before it can be placed, followed by the camera and given
// a bar, and it is announced to the room only after its statistics are set. An early return leaves
// the player not ready, so the master's time-out decides.
void NetworkSpawner::MultiplayerSpawn() {
    af::Engine& engine = GetEngine();
    GameManager* gm = GameManager::instance(engine);
    MultiplayerService* service = ServiceOf(engine);
    if (!gm || !service || !spawnManager || !service->Client().LocalPlayer()) return;
    af::net::Client& client = service->Client();
    const af::net::PropertyTable& own = client.LocalPlayer()->customProperties;
    const std::string key = own.GetString(PlayerProperty::TankNameKey);
    af::Log::Info("multiplayer: own tank " + key);
    const std::string templateName = spawnManager->TemplateFor(key);
    if (templateName.empty()) {
        af::Log::Error("multiplayer: no tank template for '" + key + "'; no tank spawned");
        return;
    }
    // The copy is built by the service's instantiate hook. The lookup below relies on that having
    // happened before this call returns.
    const std::int32_t viewId = client.Instantiate(templateName);
    NetworkIdentity* identity = service->FindIdentity(viewId);
    TankController* tank = identity ? identity->GetObject().GetComponent<TankController>() : nullptr;
    // Also covers a refused template, which leaves no identity, and a template without a
    // TankController.
    if (!tank) {
        af::Log::Error("multiplayer: the own tank could not be instantiated");
        return;
    }
    af::Object& object = tank->GetObject();

    // Without an area the placement is skipped, but the rest of the setup still runs.
    if (Area* area = RoomArea()) {
        spawnManager->EnableArea(area);
        gm->missionManager->currentArea = area;
        const std::vector<af::Object*>& list = SpawnList(*area, tank->team);
        // With 5 points, 0 to 4 are used as they are and 7 becomes 4; a negative index also takes
        // the last. An empty list gives -1, which the test before Place catches.
        int index = own.GetInt(PlayerProperty::AllySpawnPointIndex, 0);
        if (index < 0 || index >= static_cast<int>(list.size())) {
            af::Log::Warning("multiplayer: spawn point " + std::to_string(index) + " is past the side's " +
                             std::to_string(list.size()) + " points; taking " + (list.empty() ? "none" : "the last"));
            index = static_cast<int>(list.size()) - 1;
        }
        if (index >= 0 && list[static_cast<size_t>(index)]) Place(object, *list[static_cast<size_t>(index)]);
    }
    // SpawnBots reads this on the master to tell its own side from the enemy's.
    gm->playerController = tank;

    // The team picks both the bar template and the column it goes into: right for Nazy, left for
    // the other side.
    const bool nazy = tank->team == Tank::AllyType::Nazy;
    const std::string& bar = nazy ? gm->ingameTankInfoRight : gm->ingameTankInfoLeft;
    if (!bar.empty() && engine.HasTemplate(bar))
        if (af::Object* copy = engine.Instantiate(bar, {}, af::Quat::Identity(), nazy ? gm->rightTeamContainer : gm->leftTeamContainer)) {
            tank->ingameTankInfo = copy->GetComponentInChildren<IngameTankInfo>(true);
            if (tank->ingameTankInfo && tank->ingameTankInfo->playerName) {
                af::Label* name = tank->ingameTankInfo->playerName;
                name->SetText("<b>" + DisplayName(own.GetString(PlayerProperty::PlayerName)) + "</b>");
                // Relative to the template's size, so a bar designed at 14 shows this player's
                // name at 17.
                name->SetFontSize(name->FontSize() + 3);
            }
        }
    if (gm->mainCamera) {
        gm->mainCamera->SetTarget(&object);
        gm->mainCamera->Snap();
    }
    // The zone follows the tank (a zone left at the origin would detect nothing near the
    // player) and takes its detection radius once the statistics are set.
    Detecter* zone = nullptr;
    if (!gm->detecter.empty() && engine.HasTemplate(gm->detecter))
        if (af::Object* sphere = engine.Instantiate(gm->detecter, object.Position(), af::Quat::Identity())) {
            zone = sphere->GetComponent<Detecter>();
            if (zone) zone->owner.Reset(&object);
        }
    tank->SetStats();
    if (tank->driveController) tank->driveController->Initialize();
    if (zone) zone->Init();

    // All, so this client's own list gets the tank too; buffered, so players who join later
    // receive the call as well.
    if (NetworkView* round = RoundView(engine)) round->Rpc(mp::call::AddPlayerToList, NetworkView::RpcTarget::AllBuffered, {viewId});
    // Set only after the tank exists and has been announced, because the master counts this flag
    // as "ready to start".
    client.SetLocalPlayerProperties({{PlayerProperty::PlayerPrepare, true}});
    spawnManager->SetGui();
    // Others only, since this client has already filled in its own bar above.
    identity->Rpc(mp::call::SetBotHealthIndicator, NetworkView::RpcTarget::OthersBuffered, {own.GetString(PlayerProperty::PlayerName)});
    const Tank* type = tank->GetTankByName(tank->tankNameKey);
    // Base armour plus the upgrade: 100 with an upgrade of 20 sends 120. If the tank's type isn't
    // found, the base counts as 0.
    const float armour = (type ? type->tankStats.armor : 0) + tank->GetUpgradeValue(UpgradeData::UpgradeType::armor);
    identity->Rpc(mp::call::SetMaxValueHealth, NetworkView::RpcTarget::OthersBuffered, {armour});
    // The master is ready too, and may be alone: its own change starts the check.
    CheckReadiness();
}

// True after the end of a round as well, so a late property change or departure can't bring new
// bots into a finished battle.
bool NetworkSpawner::RoundRunning() const {
    const MultiplayerManager* round = MultiplayerManager::instance(GetEngine());
    return round && (round->go || round->RoundEnded());
}

// Each true flag adds 1, and a player who hasn't set the property counts as not ready. Outside a
// room the result is 0.
int NetworkSpawner::ReadyPlayers() const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    int ready = 0;
    if (room)
        for (const af::net::NetPlayer& p : room->players) ready += p.customProperties.GetBool(PlayerProperty::PlayerPrepare, false);
    return ready;
}

// May be called any number of times: it does nothing on other clients, during or after a round, or
// once the bots are scheduled.
void NetworkSpawner::CheckReadiness() {
    const MultiplayerService* service = ServiceOf(GetEngine());
    if (!service || !service->Client().IsMasterClient() || RoundRunning() || botsScheduled) return;
    const af::net::RoomState* room = service->Client().CurrentRoom();
    if (!room) return;
    // A negative value means the wait hasn't begun. Only the master gets this far, so a client
    // that becomes master starts its own full wait instead of inheriting the old one.
    if (readySince < 0) readySince = GetEngine().time.realtimeSinceStartup;
    // With 3 of 4 ready it waits; if the fourth player then leaves, the count is 3 of 3 and the
    // bots are scheduled.
    if (ReadyPlayers() == room->PlayerCount()) ScheduleBots("every player is ready");
}

// The flag is set before the delay starts, so further triggers during the delay don't queue a
// second set of bots.
void NetworkSpawner::ScheduleBots(const char* why) {
    if (botsScheduled) return;
    botsScheduled = true;
    af::Log::Info(std::string("multiplayer: ") + why + "; the bots come in " + std::to_string(BotSpawnDelay) + " s");
    CallAfter(BotSpawnDelay, [this] { SpawnNetworkBots(); });
}

void NetworkSpawner::OnPlayerPropertiesUpdate(const af::net::NetPlayer&, const af::net::PropertyTable&) { CheckReadiness(); }

void NetworkSpawner::OnPlayerLeftRoom(const af::net::NetPlayer&) { CheckReadiness(); }

// Until now this client ignored the others' readiness changes, so it has to check the present
// state once itself.
void NetworkSpawner::OnMasterClientSwitched(const af::net::NetPlayer& newMaster) {
    if (newMaster.isLocal) CheckReadiness();
}

void NetworkSpawner::OnFrame() {
    // A player that never reports ready (its game died while loading) does not hold the room
    // for ever: past the time-out the master starts without them.
    const MultiplayerService* service = ServiceOf(GetEngine());
    if (!service || botsScheduled || readySince < 0 || RoundRunning() || !service->Client().IsMasterClient()) return;
    // With the default of 30 seconds, a wait begun at 12 s ends at 42 s, on the real-time clock
    // CheckReadiness used.
    if (GetEngine().time.realtimeSinceStartup - readySince >= service->Settings().readyTimeoutSeconds) {
        af::Log::Warning("multiplayer: " + std::to_string(service->Client().CurrentRoom()->PlayerCount() - ReadyPlayers()) +
                         " players not ready after " + std::to_string(service->Settings().readyTimeoutSeconds) + " s");
        ScheduleBots("starting without the players not ready");
    }
}

// The situation is checked again because the master may have changed during the delay. Clearing
// botsScheduled lets this client schedule anew if it becomes master later. StartRound goes out
// last, after the calls that list the bots.
void NetworkSpawner::SpawnNetworkBots() {
    const MultiplayerService* service = ServiceOf(GetEngine());
    if (!service || !service->Client().IsMasterClient() || RoundRunning()) {
        botsScheduled = false;
        return;
    }
    SpawnBots(Tank::AllyType::AntiNazy);
    SpawnBots(Tank::AllyType::Nazy);
    if (NetworkView* round = RoundView(GetEngine())) round->Rpc(mp::call::StartRound, NetworkView::RpcTarget::AllBuffered);
}

// Runs on the master only, through SpawnNetworkBots; the other machines get their copies through
// the room.
void NetworkSpawner::SpawnBots(Tank::AllyType team) {
    af::Engine& engine = GetEngine();
    MultiplayerService* service = ServiceOf(engine);
    GameManager* gm = GameManager::instance(engine);
    MultiplayerManager* round = MultiplayerManager::instance(engine);
    if (!service || !gm || !round || !spawnManager) return;
    Area* area = RoomArea();
    af::Object* parent = engine.CreateObject(std::string(team == Tank::AllyType::Nazy ? "Nazy" : "AntiNazy") + "parent");
    for (int k = 0; k < round->GetNumbersOfBots(team); ++k) {
        // Ally and enemy are seen from the master's own tank: if it is Nazy, the Nazy bots come
        // from the ally choice. Without a player tank, both sides use the enemy choice.
        const bool ownSide = gm->playerController && gm->playerController->team == team;
        const std::string name = ownSide ? spawnManager->GetRandomAllyTank() : spawnManager->GetRandomEnemyTank();
        const std::string templateName = spawnManager->TemplateFor(name);
        if (templateName.empty()) {
            af::Log::Error("multiplayer: no bot template for '" + name + "'");
            return;
        }
        // A scene object has no owning player, so ControllerOf gives the master, and the bot
        // passes to the next master instead of leaving with a player.
        const std::int32_t viewId = service->Client().InstantiateSceneObject(templateName);
        NetworkIdentity* identity = service->FindIdentity(viewId);
        if (!identity) return;
        af::Object& bot = identity->GetObject();
        bot.SetParent(parent, true);
        // Takes the first free point in list order. Each bot is placed before the next one looks,
        // so CheckOnFree sees those already standing there.
        if (area)
            for (af::Object* point : SpawnList(*area, team))
                if (point && CheckOnFree(point->Position())) {
                    Place(bot, *point);
                    break;
                }
        if (NetworkView* view = RoundView(engine)) view->Rpc(mp::call::AddPlayerToList, NetworkView::RpcTarget::AllBuffered, {viewId});
        // The name is drawn once here and sent to everyone, so the machines agree on it. All is
        // used because, unlike the own tank, a bot has no bar set up locally.
        identity->Rpc(mp::call::SetBotHealthIndicator, NetworkView::RpcTarget::AllBuffered,
                      {MultiplayerConnector::RandomPlayerName(engine)});
        identity->Rpc(mp::call::SetNetworkBotParams, NetworkView::RpcTarget::AllBuffered, {viewId});
    }
}

// A point is free if neither test finds a tank: first by collider, then by root position.
bool NetworkSpawner::CheckOnFree(const af::Vec3& center) const {
    // Only colliders that belong to a tank count, so ground or scenery within the radius doesn't
    // block a point.
    if (af::PhysicsWorld* world = GetEngine().Service<af::PhysicsWorld>())
        for (af::Collider* collider : world->OverlapSphere(center, FreeRadius))
            if (collider && collider->GetObject().GetComponentInParent<TankController>()) return false;
    // A tank placed in this same frame may not be in the physics world's broad phase yet: its
    // root's position tells as much.
    for (const TankController* tank : GetEngine().FindAll<TankController>())
        if (tank->GetObject().IsActive() && af::Distance(tank->GetObject().Position(), center) < FreeRadius) return false;
    return true;
}
