#pragma once
// The names of the game's remote calls, the calls and room keys only the room's master may
// send (declared to the relay when the master creates the room, so the relay refuses them from
// anyone else too), the fixed strings of a match, and the view ids of the scenes' own networked
// objects (below the relay's first instantiated id, controlled by the master).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "RoomProperty.h"

namespace mp {

namespace call {
inline constexpr const char* ToGame = "ToGame";
inline constexpr const char* AddPlayerToList = "AddPlayerToList";
inline constexpr const char* StartRound = "StartRound";
inline constexpr const char* Win = "Win";
inline constexpr const char* Lose = "Lose";
inline constexpr const char* SetBotHealthIndicator = "SetBotHealthIndicator";
inline constexpr const char* SetMaxValueHealth = "SetMaxValueHealth";
inline constexpr const char* SetNetworkBotParams = "SetNetworkBotParams";
inline constexpr const char* TakeDamage = "TakeDamage";
inline constexpr const char* SyncHealthBar = "SyncHealthBar";
inline constexpr const char* DestroyTank = "DestroyTank";
inline constexpr const char* NetworkFire = "NetworkFire";
inline constexpr const char* CheckPlayerPrepare = "CheckPlayerPrepare";
inline constexpr const char* MoveTrackByDir = "MoveTrackByDir";
}  // namespace call

// Sent only by the master: the relay refuses them from anyone else.
inline std::vector<std::string> MasterOnlyCalls() {
    return {call::ToGame, call::StartRound, call::Win, call::Lose, call::SetNetworkBotParams};
}
// Written only by the master (the side counts are everyone's).
inline std::vector<std::string> MasterOnlyRoomKeys() {
    return {RoomProperty::MapKey,        RoomProperty::AreaNumber,           RoomProperty::StartRoundTimer,
            RoomProperty::RoundDuration, RoomProperty::MatchmakingStartTime, RoomProperty::MatchmakingDuration};
}

inline constexpr const char* GameVersion = "1.0";
inline constexpr const char* RoomNamePrefix = "room_";
inline constexpr int MaxPlayersPerRoom = 16;
inline constexpr const char* TankTemplatePrefix = "Prefabs/Tanks/";

// The scenes' own networked objects.
inline constexpr std::int32_t MatchmakerViewId = 1;
inline constexpr std::int32_t RoundControllerViewId = 2;

}  // namespace mp
