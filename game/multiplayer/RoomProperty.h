#pragma once
// The keys of a multiplayer room's shared property table, as every copy of the game writes and
// reads them. The room's creator writes them at creation and right after it; only the side
// counts are listed in the lobby. Read by the connector, the matchmaker, the round controller
// and the network spawner.
class RoomProperty {
public:
    static constexpr const char* AlliesAmount = "PropertyAlliesAmount";    // int: players on AntiNazy
    static constexpr const char* EnemiesAmount = "PropertyEnemiesAmount";  // int: players on Nazy
    static constexpr const char* MapKey = "PropertyMapKey";                // string: the battle map's scene
    static constexpr const char* AreaNumber = "PropertyAreaNumber";        // int 0 or 1: the play area
    static constexpr const char* StartRoundTimer = "PropertyStartRoundTimer";            // int: server ms at creation
    static constexpr const char* RoundDuration = "PropertyRoundDuration";                // float s: round time left
    static constexpr const char* MatchmakingStartTime = "PropertyMatchmakingStartTime";  // int: server ms
    static constexpr const char* MatchmakingDuration = "PropertyMatchmakingDuration";    // int s

    // The side count key of a side: AntiNazy (0) counts in AlliesAmount, Nazy (1) in EnemiesAmount.
    static constexpr const char* SideAmount(int side) { return side == 1 ? EnemiesAmount : AlliesAmount; }
};
