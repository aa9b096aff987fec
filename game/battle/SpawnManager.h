#pragma once
// Fills the battle's play area with tanks at the start of an offline battle: the player's tank,
// allied and enemy computer tanks, each with its health bar, the computer tanks with their AI
// brain, all with their statistics. A campaign mission places them by its spawn groups, a
// battlefield battle by the size the menu chose. The random tank choices are shared with the
// network spawner.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/data/GameEnums.h"
#include "game/data/Mission.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace af {
class Object;
}

class Area;
class GameManager;
class TankController;
struct Tank;

class SpawnManager : public af::Component {
public:
    // Tank templates (engine template names); each root carries a TankController whose
    // tankNameKey is the tankName of one Tank of the progress record.
    std::vector<std::string> tanks;
    // When set, every computer tank of the player's side (ally) or of the other side (enemy) is
    // of this tank instead of a random one; the random draw is still made, so the rest of the
    // battle keeps its numbers. Set by the battle lab's balance runs before the spawn.
    std::string fixedAllyTank;
    std::string fixedEnemyTank;

    static constexpr float ComputerAngularDrag = 0.05f;

    // Tanks per side of a battlefield battle; the player's side counts the player.
    struct TeamSizes {
        int playerSide = 0;
        int enemySide = 0;
    };
    static TeamSizes BattlefieldTeamSizes(BattleFieldType type);

    void MissionSpawn();
    void BattleFieldSpawn();
    // A multiplayer battle's spawn: the network half (game/multiplayer's NetworkSpawner) sets
    // `networkSpawn` when the battle scene is dressed for a room; without it nothing spawns.
    void MultiplayerSpawn();
    std::function<void()> networkSpawn;
    // Accepted as a remote call; does nothing.
    void CheckPlayerPrepare() {}
    // Hands the local player's tank to the on-screen controls and the dashboard; a tank that
    // another machine drives is left alone.
    void SetGui();
    void EnableArea(Area* area);
    // The positions of list `spawnPointIndex` (0 additional, 1..3), or nothing for another index.
    std::optional<std::vector<af::Vec3>> GetSpawnPointsList(const Area* area, int spawnPointIndex) const;
    std::string GetRandomAllyTank() const;
    std::string GetRandomEnemyTank() const;

    // The template whose tank is `tankName` (exact, untrimmed comparison with the templates'
    // tankNameKey; the first match wins), or empty when none is.
    std::string TemplateFor(const std::string& tankName);

private:
    enum class Side { Ally, Enemy };

    Area* ChooseArea() const;
    const Tank* ChoosePlayerTank() const;
    std::string RandomTank(bool sameSideAsPlayer) const;
    af::Object* CreateTank(const std::string& tankName, const af::Vec3& position);
    // A copy at `position` of the template whose tank is `tankName`, learning the keys of the
    // templates tried on the way; null when no template has that tank.
    af::Object* FindTemplate(const std::string& tankName, const af::Vec3& position);
    void SpawnPlayer(const af::Vec3& position, bool detecterFollows);
    void SpawnComputer(const af::Vec3& position, Side side);
    void Finish(TankController& tank);

    std::map<std::string, std::string> templateByTank;
};
