#pragma once
// The keys of each player's own property table in a multiplayer room. A client writes only its
// own: the five written keys together on joining (in the order of Joined below), and
// PlayerPrepare = true alone once its tank stands in the battle.
class PlayerProperty {
public:
    static constexpr const char* PlayerAllyTeam = "PropertyPlayerTeam";                    // int side
    static constexpr const char* TankNameKey = "PropertyTankNameKey";                      // string
    static constexpr const char* PlayerPrepare = "PropertyPlayerPrepare";                  // bool
    static constexpr const char* PlayerName = "PropertyPlayerName";                        // string
    static constexpr const char* AllySpawnPointIndex = "PropertyAllySpawnPointIndex";      // int
    static constexpr const char* EnemySpawnPointIndex = "PropertyEnemySpawnPointIndex";    // declared, never used
};
