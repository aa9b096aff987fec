/*
 * Takes a client from the lobby's room list to the battle scene through room callbacks and a check
 * on each frame. The creator publishes the countdown's start and length in OnCreatedRoom, and each
 * client turns those two properties into its own _timer in JoinCountdown, on joining or on a later
 * property update. OnFrame then runs _timer down by frame time; once it is spent, the master
 * closes the room and sends ToGame. startTimer tells a spent countdown from one that never began,
 * since _timer is zero in both.
 */
#include "game/multiplayer/Matchmaker.h"

#include <algorithm>
#include <cstdio>

#include "game/data/PlayerData.h"
#include "game/data/TextTrim.h"
#include "game/combat/NetworkView.h"
#include "game/multiplayer/MultiplayerScreen.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"

namespace {

MultiplayerService* ServiceOf(const af::Engine& engine) { return engine.Service<MultiplayerService>(); }

}  // namespace

void Matchmaker::OnCreate() {
    instance.Set(GetEngine(), this);
    // Without the service, the header's default of 120 seconds stays.
    if (MultiplayerService* service = ServiceOf(GetEngine())) mathmakingDuration = service->Settings().matchmakingSeconds;
    listening = ListenToRoom(GetEngine(), *this);
}

void Matchmaker::OnDestroyed() {
    if (listening) StopListening(GetEngine(), *this);
    instance.Clear(GetEngine(), this);
}

void Matchmaker::OnEnable() {
    if (multiPlayerScreen && multiPlayerScreen->prepareTimer) multiPlayerScreen->prepareTimer->SetText("Connect...");
}

// The next room property update finds startTimer false and calls JoinCountdown, which works out
// the time left from the server's clock again, so the stale _timer is not resumed.
void Matchmaker::OnDisable() { startTimer = false; }

// An empty result makes MultiplayerConnector::OnRoomListUpdate create a room instead.
std::optional<af::net::RoomInfo> Matchmaker::FindNotFullRoom(Tank::AllyType team) const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    if (!service) return std::nullopt;
    const std::vector<af::net::RoomInfo>& rooms = service->Client().RoomList();
    af::Log::Info("rooms in the lobby: " + std::to_string(rooms.size()));
    const char* key = RoomProperty::SideAmount(static_cast<int>(team));
    for (const af::net::RoomInfo& room : rooms) {
        // A closed room (its countdown over) or a full one cannot be entered.
        if (!room.open || room.playerCount >= room.maxPlayers) continue;
        // A room that does not carry the key counts as having nobody on that side.
        const int value = room.customProperties.GetInt(key, 0);
        if (value / 2 < room.maxPlayers) {
            af::Log::Info(std::string(key) + " " + std::to_string(value));
            return room;
        }
    }
    return std::nullopt;
}

// Trimmed here because ToGame compares the room's map with trimmed mission keys. With no missions
// the name is empty.
std::string Matchmaker::GetRandomMap() const {
    if (!playerData || playerData->missions.empty()) return {};
    // Range must leave out its upper bound, or pick could equal the size and index past the end.
    const int pick = GetEngine().random.Range(0, static_cast<int>(playerData->missions.size()));
    return std::string(TrimText(playerData->missions[static_cast<size_t>(pick)].mapKey));
}

void Matchmaker::StartTimer() {
    MultiplayerService* service = ServiceOf(GetEngine());
    if (!service) return;
    // Both keys go in one call, as JoinCountdown starts nothing until it finds the two together.
    service->Client().SetRoomProperties({{RoomProperty::MatchmakingStartTime, service->Client().ServerTimestamp()},
                                         {RoomProperty::MatchmakingDuration, std::int32_t{mathmakingDuration}}});
    // Sets only the amount; startTimer is left to JoinCountdown, so OnFrame does not count down
    // yet.
    if (const af::net::RoomState* room = service->Client().CurrentRoom())
        _timer = static_cast<float>(room->customProperties.GetInt(RoomProperty::MatchmakingDuration, mathmakingDuration));
}

float Matchmaker::CountdownLeft(std::int32_t durationSeconds, std::int32_t startMs, std::int32_t nowMs) {
    // The server's clock is 32 bits of milliseconds and wraps (every 49.7 days): the time since
    // the start is the difference taken in the same 32 bits.
    const std::int64_t elapsedMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(nowMs) - static_cast<std::uint32_t>(startMs));
    // Whole seconds only: with a duration of 120, 1999 ms elapsed still leaves 119. Across the
    // wrap, a start of 2147483000 and a now of -2147483296 differ by 1000 ms, which also leaves
    // 119. The result goes negative once the duration has passed, and OnFrame treats that as
    // spent.
    return static_cast<float>(static_cast<std::int64_t>(durationSeconds) - elapsedMs / 1000);
}

bool Matchmaker::JoinCountdown() {
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room) return false;
    const af::net::PropertyTable& p = room->customProperties;
    const af::net::NetValue* start = p.Find(RoomProperty::MatchmakingStartTime);
    const af::net::NetValue* duration = p.Find(RoomProperty::MatchmakingDuration);
    // The types are checked first because std::get throws on a variant that holds another type. A
    // false return leaves _timer and startTimer as they were.
    if (!start || !duration || !std::holds_alternative<std::int32_t>(*start) || !std::holds_alternative<std::int32_t>(*duration))
        return false;
    const std::int32_t now = service->Client().ServerTimestamp();
    startTimer = true;
    _timer = CountdownLeft(std::get<std::int32_t>(*duration), std::get<std::int32_t>(*start), now);
    af::Log::Info("countdown: now " + std::to_string(now / 1000) + ", start " + std::to_string(std::get<std::int32_t>(*start) / 1000) +
                  ", left " + std::to_string(_timer));
    return true;
}

// Drops fractions and shows negative times as 00:00, so 125.9 gives 02:05. Minutes wrap at 60, so
// 3600 seconds also reads 00:00.
std::string Matchmaker::FormatTime(double seconds) {
    const long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld", (whole / 60) % 60, whole % 60);
    return text;
}

void Matchmaker::OnCreatedRoom() { StartTimer(); }

void Matchmaker::OnJoinedRoom() {
    // Cleared so that a countdown from an earlier room cannot keep OnRoomPropertiesUpdate from
    // starting this one.
    startTimer = false;
    JoinCountdown();
}

void Matchmaker::OnRoomPropertiesUpdate(const af::net::PropertyTable&) {
    // A joiner may arrive before the creator's countdown keys: it starts counting when they come.
    if (!startTimer) JoinCountdown();
}

void Matchmaker::OnFrame() {
    if (!playerData || playerData->currentGameMode != GameMode::Multiplayer) return;
    af::Label* label = multiPlayerScreen ? multiPlayerScreen->prepareTimer : nullptr;
    // The frame that brings _timer to zero or below still returns here; the end of the countdown
    // is handled from the next frame on.
    if (_timer > 0) {
        if (!startTimer) return;
        _timer -= GetEngine().time.deltaTime;
        if (label) label->SetText("To Start \n\n" + FormatTime(std::max(_timer, 0.0f)));
        return;
    }
    if (label) label->SetText(startTimer ? "To Start \n\n" + FormatTime(0) : "Connect...");
    if (loading && !loading->IsActiveSelf() && startTimer) loading->SetActive(true);
    MultiplayerService* service = ServiceOf(GetEngine());
    // Every client past its countdown shows the overlay, but only the master goes on to close the
    // room and start the battle.
    if (!service || !startTimer || !service->Client().IsMasterClient()) return;
    const af::net::RoomState* room = service->Client().CurrentRoom();
    // Closed before the call goes out, so that FindNotFullRoom on other clients stops offering
    // this room. The test avoids repeating the request once the room shows as closed and hidden.
    if (room && (room->open || room->visible)) service->Client().SetRoomOpenVisible(false, false);
    if (auto* view = GetObject().GetComponent<NetworkView>()) view->Rpc("ToGame", NetworkView::RpcTarget::All);
}

void Matchmaker::ToGame() {
    MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room) return;
    // The master sends it every frame until its map has loaded: act on the first only.
    if (toGameRoom == room->name) return;
    const std::string map = room->customProperties.GetString(RoomProperty::MapKey);
    bool known = false;
    if (playerData)
        for (const Mission& m : playerData->missions) known = known || TrimText(m.mapKey) == map;
    if (!known || !GetEngine().HasScene(map)) {
        af::Log::Warning("multiplayer: refused 'ToGame': the room's map '" + map + "' is no battle map of this game");
        return;
    }
    // Recorded only after the map has passed the checks, so a refused call is examined again when
    // the master repeats it.
    toGameRoom = room->name;
    if (loading) loading->SetActive(true);
    // Held until the battle scene stands, so that its objects receive what was sent for them.
    service->Client().SetMessageQueueRunning(false);
    GetEngine().LoadScene(map);
}
