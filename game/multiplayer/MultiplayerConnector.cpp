/*
 * Brings the player from connection to a joined room and keeps the room's per-side player counts.
 * Enabling the component connects; a room list update in the lobby then joins a room found by
 * Matchmaker or creates one, with choosing holding off a second attempt. On joining, the client
 * counts itself in and publishes its side, tank, name and spawn index. Count changes wait in a
 * queue and go out one at a time as conditional writes, whose success or failure callback moves
 * the queue on. Departed players are counted out by the master, or by its successor when the
 * master itself leaves.
 */
#include "game/multiplayer/MultiplayerConnector.h"

#include <random>

#include "game/data/PlayerData.h"
#include "game/multiplayer/Matchmaker.h"
#include "game/multiplayer/MultiplayerScreen.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/PlayerProperty.h"
#include "game/multiplayer/RemoteCalls.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/engine/Log.h"

namespace {

MultiplayerService* ServiceOf(const af::Engine& engine) { return engine.Service<MultiplayerService>(); }

// A version 4 GUID in its 36-character lower-case form, from the system's random source (room
// names must not repeat between machines that share a seed).
std::string NewGuid() {
    std::random_device device;
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; i += 4) {
        // One 32-bit draw fills four bytes, lowest first, so four draws cover the 16 bytes.
        const std::uint32_t r = device();
        for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    // The high half of byte 6 holds the version, 4: a random 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 hold the variant, binary 10: 0xFF becomes 0xBF, so its first
    // digit is 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 digit groups.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0xF]);
    }
    return out;
}

}  // namespace

// Tries the registered instance, then a scene object of this name, and creates an object only if
// neither exists. The component check keeps a second connector from being added to an object that
// already has one.
MultiplayerConnector* MultiplayerConnector::Instance(af::Engine& engine) {
    if (MultiplayerConnector* found = instance(engine)) return found;
    af::Object* holder = engine.Find("MultiplayerConnector");
    if (!holder) holder = engine.CreateObject("MultiplayerConnector");
    if (MultiplayerConnector* existing = holder->GetComponent<MultiplayerConnector>()) return existing;
    return holder->AddComponent<MultiplayerConnector>();
}

void MultiplayerConnector::OnCreate() {
    // The first connector created stays the registered one; a later one still listens to the room.
    if (!instance(GetEngine())) instance.Set(GetEngine(), this);
    listening = ListenToRoom(GetEngine(), *this);
}

void MultiplayerConnector::OnDestroyed() {
    if (listening) StopListening(GetEngine(), *this);
    instance.Clear(GetEngine(), this);
}

void MultiplayerConnector::OnEnable() { Connect(); }

void MultiplayerConnector::OnDisable() {
    // The player left the waiting screen (the menu hid it): out of the room and the relay. A
    // scene change (the room's map loading) takes the screen down as well, and stays.
    if (GetObject().IsDestroyed()) return;
    MultiplayerService* service = ServiceOf(GetEngine());
    if (service && service->Client().Connection() != af::net::ConnectionState::Disconnected) DisconnectFromServer();
}

// Offline mode does not count as connected, whatever the connection state says.
bool MultiplayerConnector::IsConnected() const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    return service && !service->Client().OfflineMode() && service->Client().Connection() == af::net::ConnectionState::Connected;
}

void MultiplayerConnector::Connect() {
    MultiplayerService* service = ServiceOf(GetEngine());
    // From the first state, or after a disconnect (a player who left the waiting screen comes back).
    if (!service) return;
    const af::net::ClientState state = service->Client().State();
    // In other states an attempt or a session is already under way, so enabling the screen again
    // does not start a second one.
    if (state != af::net::ClientState::PeerCreated && state != af::net::ClientState::Disconnected) return;
    std::string problem;
    if (!service->Connect(problem)) af::Log::Warning("Couldn't connect to server: " + problem);
}

void MultiplayerConnector::DisconnectFromServer() {
    af::Log::Info("DISCONNECT");
    if (MultiplayerService* service = ServiceOf(GetEngine())) service->Client().Disconnect();
}

void MultiplayerConnector::OnJoinedLobby() { af::Log::Info("multiplayer: joined the lobby"); }

// Lists can arrive repeatedly while a join or create is pending, and choosing makes those do
// nothing. It is cleared on joining, on a failed connection, on a disconnect, or at once when the
// request is not accepted, so that a later list can try again.
void MultiplayerConnector::OnRoomListUpdate(const std::vector<af::net::RoomInfo>&) {
    MultiplayerService* service = ServiceOf(GetEngine());
    if (!service || !service->Client().InLobby() || choosing || !playerData) return;
    const std::optional<af::net::RoomInfo> room =
        matchmaker ? matchmaker->FindNotFullRoom(playerData->currentPlayerAlly) : std::nullopt;
    // Set before the request, because CreateRoom and the JoinRoom branch clear it again if the
    // client turns the request down.
    choosing = true;
    if (!room) {
        CreateRoom();
        return;
    }
    af::Log::Info("JoinRoom");
    if (!service->Client().JoinRoom(room->name)) choosing = false;
}

void MultiplayerConnector::CreateRoom() {
    MultiplayerService* service = ServiceOf(GetEngine());
    if (!service) return;
    af::Log::Info("CreateRoom");
    af::net::RoomOptions options;
    options.maxPlayers = mp::MaxPlayersPerRoom;
    options.visible = true;
    options.open = true;
    // Both side counts start at 0 because players add themselves in OnJoinedRoom. The map is fixed
    // here for the whole room: ToGame reads it back on each client and refuses a name that is not
    // a known mission's.
    options.customProperties = {
        {RoomProperty::AlliesAmount, std::int32_t{0}},
        {RoomProperty::EnemiesAmount, std::int32_t{0}},
        {RoomProperty::MapKey, matchmaker ? matchmaker->GetRandomMap() : std::string()},
        {RoomProperty::AreaNumber, std::int32_t{GetEngine().random.Range(0, 2)}},
        {RoomProperty::StartRoundTimer, service->Client().ServerTimestamp()},
        {RoomProperty::RoundDuration, service->Settings().roundSeconds},
    };
    // FindNotFullRoom reads the side counts from the lobby's list, before joining, so they have to
    // be published there.
    options.lobbyProperties = {RoomProperty::AlliesAmount, RoomProperty::EnemiesAmount};
    options.masterOnlyCalls = mp::MasterOnlyCalls();
    options.masterOnlyRoomKeys = mp::MasterOnlyRoomKeys();
    if (!service->Client().CreateRoom(mp::RoomNamePrefix + NewGuid(), options)) choosing = false;
}

void MultiplayerConnector::OnCreatedRoom() {
    const MultiplayerService* service = ServiceOf(GetEngine());
    if (const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr)
        af::Log::Info("multiplayer: created room " + room->name);
}

void MultiplayerConnector::OnJoinedRoom() {
    choosing = false;
    // Changes left from an earlier room must not reach this one, and a stale countInFlight would
    // block SendNextCount for good, since its reply will not come. This has to precede
    // ChangeRoomPropeties, which queues the player's own count.
    counts.clear();
    countInFlight = false;
    departedMastersSide.reset();
    // Matchmaker::ToGame stops the queue before it loads a map, so a room joined afterwards needs
    // it running again.
    if (MultiplayerService* service = ServiceOf(GetEngine())) service->Client().SetMessageQueueRunning(true);
    ChangeRoomPropeties(false);
    SetPlayerProperties();
    if (multiPlayerScreen) multiPlayerScreen->UpdateLabels();
}

void MultiplayerConnector::ChangeRoomPropeties(bool disconnect) {
    if (!playerData) return;
    ChangeCount(static_cast<int>(playerData->currentPlayerAlly), disconnect ? -1 : 1);
}

// Queued rather than sent directly, because the next value must be computed from the room's state
// after the write before it.
void MultiplayerConnector::ChangeCount(int side, int delta) {
    counts.push_back(CountChange{side, delta});
    SendNextCount();
}

// Sends the oldest change and leaves it at the front until its callback arrives, so a failed write
// can be repeated. Example: two clients both read 3 and each ask for 4 on condition of 3. The
// first succeeds; the second fails, reads 4 and asks for 5, so neither player is lost.
void MultiplayerConnector::SendNextCount() {
    MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room || countInFlight || counts.empty()) return;
    const CountChange change = counts.front();
    const char* key = RoomProperty::SideAmount(change.side);
    const std::int32_t now = room->customProperties.GetInt(key, 0);
    // Held at zero, so a removal never publishes a negative count.
    const std::int32_t next = std::max(now + change.delta, 0);
    // Only the side's key, on condition that it still holds what was read: a write that came
    // first makes this one fail, and it goes again on the new value. (Sending the whole table
    // again would also put back keys the master changed meanwhile.)
    countInFlight = service->Client().SetRoomProperties({{key, next}}, {{key, now}});
    // A request that was not sent gets no callback, so its change is dropped instead of blocking
    // the queue.
    if (!countInFlight) counts.pop_front();
}

// Completes the pending change only when the update came from this client and holds the pending
// side's key. Another player's write to the same key must not count as ours, or our change would
// be lost.
void MultiplayerConnector::OnRoomPropertiesUpdateBy(const af::net::PropertyTable& changed, std::int32_t sender) {
    const MultiplayerService* service = ServiceOf(GetEngine());
    if (!countInFlight || counts.empty() || !service || sender != service->Client().LocalActor()) return;
    if (!changed.Has(RoomProperty::SideAmount(counts.front().side))) return;
    countInFlight = false;
    counts.pop_front();
    SendNextCount();
}

// The change is still at the front of the queue, so SendNextCount computes it again from the
// room's current value.
void MultiplayerConnector::OnRoomPropertiesUpdateFailed(const std::string& message) {
    if (!countInFlight) return;
    af::Log::Info("multiplayer: a side count changed meanwhile (" + message + "); counting again");
    countInFlight = false;
    SendNextCount();
}

void MultiplayerConnector::OnRoomPropertiesUpdate(const af::net::PropertyTable&) {
    if (multiPlayerScreen) multiPlayerScreen->UpdateLabels();
}

// Only one client may count a departed player out, or the side would drop by one for each player
// left in the room. That client is the master.
void MultiplayerConnector::OnPlayerLeftRoom(const af::net::NetPlayer& player) {
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room) return;
    // The side comes from the properties the player published in SetPlayerProperties; -1 stands
    // for a player who left before doing so.
    const int side = player.customProperties.GetInt(PlayerProperty::PlayerAllyTeam, -1);
    if (side != 0 && side != 1) return;  // it never counted itself in
    if (service->Client().IsMasterClient()) {
        ChangeCount(side, -1);
    } else if (player.actorNumber == room->masterActor) {
        // The master itself left; whoever becomes master counts it.
        departedMastersSide = side;
    }
}

// Each client that remembered the old master's side forgets it here, but only the new master sends
// the change. If the switch comes before the departure, nothing is remembered yet, and the new
// master counts the player out in OnPlayerLeftRoom instead.
void MultiplayerConnector::OnMasterClientSwitched(const af::net::NetPlayer& newMaster) {
    if (!departedMastersSide) return;
    const int side = *departedMastersSide;
    departedMastersSide.reset();
    if (newMaster.isLocal) ChangeCount(side, -1);
}

// Leaving a room also ends the connection, so the next search begins with Connect from the
// disconnected state.
void MultiplayerConnector::OnLeftRoom() {
    if (MultiplayerService* service = ServiceOf(GetEngine())) service->Client().Disconnect();
}

void MultiplayerConnector::OnConnectionFailed(const std::string& cause) {
    choosing = false;
    af::Log::Warning("multiplayer: connection failed: " + cause);
}

void MultiplayerConnector::OnDisconnected(const std::string& cause) {
    choosing = false;
    af::Log::Warning("multiplayer: disconnected: " + cause);
}

std::string MultiplayerConnector::RandomPlayerName(af::Engine& engine) {
    return "Player" + std::to_string(engine.random.Range(1000, 10000));
}

// OnPlayerLeftRoom on the other clients depends on the side published here. SetTank may also
// change the player's current tank in the record while these values are gathered.
void MultiplayerConnector::SetPlayerProperties() {
    MultiplayerService* service = ServiceOf(GetEngine());
    if (!service || !playerData) return;
    const std::int32_t side = static_cast<std::int32_t>(playerData->currentPlayerAlly);
    af::net::PropertyTable props{
        {PlayerProperty::PlayerAllyTeam, side},
        {PlayerProperty::TankNameKey, SetTank()},
        {PlayerProperty::PlayerPrepare, false},
        {PlayerProperty::PlayerName, RandomPlayerName(GetEngine())},
        {PlayerProperty::AllySpawnPointIndex, std::int32_t{GetSpawnPointIndex(playerData->currentPlayerAlly)}},
    };
    service->Client().SetLocalPlayerProperties(props);
}

// Keeps the current tank if it belongs to the chosen side; otherwise switches the record to the
// first unlocked tank of that side. With no tank at all the name is empty.
std::string MultiplayerConnector::SetTank() {
    if (!playerData) return {};
    const Tank* current = playerData->currentPlayerTank;
    if (!current || current->allyType != playerData->currentPlayerAlly) {
        // Taken by reference, because the address kept in currentPlayerTank must be that of the
        // record's own element and not of a loop copy.
        for (Tank& tank : playerData->tanks)
            if (tank.unlock && tank.allyType == playerData->currentPlayerAlly) {
                playerData->currentPlayerTank = &tank;
                break;
            }
    }
    const Tank* chosen = playerData->currentPlayerTank;
    af::Log::Info("tank: " + (chosen ? chosen->tankName : std::string("none")));
    return chosen ? chosen->tankName : std::string();
}

// Gives the local player's place in the room's player list, counted from 1: third in the list
// gives 3. It is 0 without a room or a player record, or when the local player is not in the list.
int MultiplayerConnector::GetSpawnPointIndex(Tank::AllyType team) const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room || !playerData) return 0;
    if (team != Tank::AllyType::AntiNazy && team != Tank::AllyType::Nazy) return 0;
    int count = 0;
    for (const af::net::NetPlayer& p : room->players) {
        if (playerData->currentPlayerAlly == team) ++count;
        if (p.isLocal) {
            if (team == Tank::AllyType::AntiNazy) af::Log::Info("SPAWN POINT " + std::to_string(count));
            return count;
        }
    }
    return 0;
}
