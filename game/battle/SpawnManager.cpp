/*
 * Places the tanks of a battle and makes them ready to fight. A spawn method picks the play area,
 * switches the others off, reads the area's spawn points and sends each one to SpawnPlayer or
 * SpawnComputer. Both get their tank from CreateTank, which learns by trial which template carries
 * which tank key and remembers it, and both end in Finish. The player's tank has to come before
 * the computer ones, because RandomTank judges sides by the player's team. SetGui connects the
 * driving controls and so belongs after the spawning.
 */
#include "game/battle/SpawnManager.h"

#include <string_view>

#include "game/battle/Area.h"
#include "game/battle/GameManager.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/battle/MissionManager.h"
#include "game/combat/Detecter.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/NetworkView.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Body.h"
#include "platform/vehicle/GunController.h"  // DriveController.h needs it whole
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/FollowCamera.h"

namespace {

// The part after the last slash: "Tanks/Light" gives "Light", and a name without a slash comes
// back whole. The view points into the caller's characters and must not outlive them.
std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Null when the template is unnamed or unknown, or when its copy carries no IngameTankInfo, so a
// tank may end up without a bar.
IngameTankInfo* CreateHealthBar(af::Engine& engine, const std::string& templateName, af::Object* container) {
    if (templateName.empty() || !engine.HasTemplate(templateName)) return nullptr;
    af::Object* bar = engine.Instantiate(templateName, {}, af::Quat::Identity(), container);
    return bar ? bar->GetComponent<IngameTankInfo>() : nullptr;
}

} // namespace

// The player counts as one of the first figure: {4, 4} means the player and three allies against
// four enemies.
SpawnManager::TeamSizes SpawnManager::BattlefieldTeamSizes(BattleFieldType type) {
    switch (type) {
    case BattleFieldType::One: return {2, 2};
    case BattleFieldType::Two: return {4, 4};
    case BattleFieldType::Three: return {8, 8};
    case BattleFieldType::Four: return {1, 10};
    }
    // Reached only by a value outside the named ones, which plays like One.
    return {2, 2};
}

void SpawnManager::EnableArea(Area* area) {
    GameManager* hub = GameManager::instance(GetEngine());
    // All areas go off before the chosen one goes on, because that one is normally in this list
    // too.
    if (hub && hub->missionManager)
        for (Area* each : hub->missionManager->areas)
            if (each) each->GetObject().SetActive(false);
    if (area) area->GetObject().SetActive(true);
}

// No value means there is no such list (a null area, or an id outside 0 to 3), while an empty
// vector means the list exists but holds no points. MissionSpawn skips the group in the first case
// and places nothing in the second.
std::optional<std::vector<af::Vec3>> SpawnManager::GetSpawnPointsList(const Area* area, int spawnPointIndex) const {
    if (!area) return std::nullopt;
    const std::vector<af::Object*>* list = nullptr;
    switch (spawnPointIndex) {
    case 0: list = &area->spawnPointsAdditional; break;
    case 1: list = &area->spawnPoints1; break;
    case 2: list = &area->spawnPoints2; break;
    case 3: list = &area->spawnPoints3; break;
    default: return std::nullopt;
    }
    // Empty entries are dropped, so the result can be shorter than the area's list. Callers limit
    // their tanks by this size.
    std::vector<af::Vec3> positions;
    positions.reserve(list->size());
    for (const af::Object* point : *list)
        if (point) positions.push_back(point->Position());
    return positions;
}

std::string SpawnManager::GetRandomAllyTank() const { return RandomTank(true); }
std::string SpawnManager::GetRandomEnemyTank() const { return RandomTank(false); }

// Picks among all tank types of the wanted side, unlocked or not. The side is relative: with
// sameSideAsPlayer false, a type qualifies when its side differs from the player's team. An empty
// name tells the caller that there is nothing to spawn.
std::string SpawnManager::RandomTank(bool sameSideAsPlayer) const {
    const GameManager* hub = GameManager::instance(GetEngine());
    if (!hub || !hub->playerData || !hub->playerController) {
        af::Log::Error("SpawnManager: a computer tank is chosen before the player's tank exists");
        return {};
    }
    const Tank::AllyType playerTeam = hub->playerController->team;
    std::vector<const Tank*> candidates;
    for (const Tank& tank : hub->playerData->tanks)
        if ((tank.allyType == playerTeam) == sameSideAsPlayer) candidates.push_back(&tank);
    if (candidates.empty()) return {};
    // Drawn before the fixed name is looked at, so a fixed tank uses up a draw as well. The index
    // relies on Range leaving out its upper bound: three candidates give 0, 1 or 2.
    const int pick = GetEngine().random.Range(0, static_cast<int>(candidates.size()));
    const std::string& fixed = sameSideAsPlayer ? fixedAllyTank : fixedEnemyTank;
    if (!fixed.empty()) return fixed;
    return candidates[static_cast<size_t>(pick)]->tankName;
}

// The template for a tank key, or an empty string when none has it. An unknown key costs a trial
// copy, which is thrown away here because only the name is wanted.
std::string SpawnManager::TemplateFor(const std::string& tankName) {
    if (auto found = templateByTank.find(tankName); found != templateByTank.end()) return found->second;
    af::Object* copy = FindTemplate(tankName, {});
    if (!copy) return {};
    copy->SetActive(false);
    GetEngine().Destroy(copy);
    // FindTemplate has entered this key before returning a copy, so the lookup finds it and adds
    // no empty entry.
    return templateByTank[tankName];
}

// By the templates' own tank keys. The template named after the tank is tried first, so the
// usual case builds just the copy wanted; a copy of another template only tells its key and
// goes at once.
af::Object* SpawnManager::FindTemplate(const std::string& tankName, const af::Vec3& position) {
    af::Engine& engine = GetEngine();
    // Two passes over the same list: names that match the tank go first, the rest follow as a
    // fallback. The pointers refer into `tanks`, which must not change during the search.
    std::vector<const std::string*> order;
    for (const std::string& name : tanks)
        if (BaseName(name) == tankName) order.push_back(&name);
    for (const std::string& name : tanks)
        if (BaseName(name) != tankName) order.push_back(&name);
    for (const std::string* name : order) {
        if (!engine.HasTemplate(*name)) continue;
        // Callers search only for a key that is not in the map yet, so a template already entered
        // there belongs to another key and need not be built again.
        bool known = false;
        for (const auto& [key, templateName] : templateByTank) known = known || templateName == *name;
        if (known) continue;
        af::Object* copy = engine.Instantiate(*name, position, af::Quat::Identity());
        if (!copy) continue;
        const TankController* controller = copy->GetComponent<TankController>();
        const std::string key = controller ? controller->tankNameKey : std::string();
        // Entered even when it is the wrong tank, which spares a later search this copy. When two
        // templates share a key, emplace keeps the first.
        templateByTank.emplace(key, *name);
        if (controller && key == tankName) return copy;
        copy->SetActive(false);
        engine.Destroy(copy);
    }
    return nullptr;
}

// On the first request for a tank, the copy FindTemplate built to read the key is itself the tank
// returned; later requests go straight to the remembered template.
af::Object* SpawnManager::CreateTank(const std::string& tankName, const af::Vec3& position) {
    af::Object* tank = nullptr;
    if (auto found = templateByTank.find(tankName); found != templateByTank.end())
        tank = GetEngine().Instantiate(found->second, position, af::Quat::Identity());
    else
        tank = FindTemplate(tankName, position);
    // SpawnPlayer and SpawnComputer use the controller without testing it, so nothing may leave
    // here without one.
    if (!tank || !tank->GetComponent<TankController>()) {
        af::Log::Error("SpawnManager: no tank template for '" + tankName + "'");
        if (tank) GetEngine().Destroy(tank);
        return nullptr;
    }
    return tank;
}

// The tank picked in the menu counts only if it is on the chosen side; otherwise the first
// unlocked tank of that side, in list order, takes its place. Needs a hub with a player record,
// which the spawn methods test beforehand.
const Tank* SpawnManager::ChoosePlayerTank() const {
    const PlayerData& record = *GameManager::instance(GetEngine())->playerData;
    const Tank* chosen = record.currentPlayerTank;
    if (chosen && chosen->allyType == record.currentPlayerAlly) return chosen;
    for (const Tank& tank : record.tanks)
        if (tank.unlock && tank.allyType == record.currentPlayerAlly) return &tank;
    return nullptr;
}

// Normally the area MissionManager::Init settled on. If it left none, the current mission's type
// is looked up again. Callers have already made sure of the player record.
Area* SpawnManager::ChooseArea() const {
    GameManager* hub = GameManager::instance(GetEngine());
    if (!hub || !hub->missionManager) return nullptr;
    MissionManager& missions = *hub->missionManager;
    if (missions.currentArea) return missions.currentArea;
    const PlayerData& record = *hub->playerData;
    if (record.missions.empty()) return nullptr;
    return missions.AreaFor(record.missions[static_cast<size_t>(hub->CurrentMissionIndex())].areaType);
}

// When no tank can be made, the hub's playerController stays null, so a later friendly group of
// the mission tries again with its first point.
void SpawnManager::SpawnPlayer(const af::Vec3& position, bool detecterFollows) {
    GameManager& hub = *GameManager::instance(GetEngine());
    af::Engine& engine = GetEngine();
    const Tank* choice = ChoosePlayerTank();
    if (!choice) {
        af::Log::Error("SpawnManager: the player owns no tank of the chosen side");
        return;
    }
    af::Object* object = CreateTank(choice->tankName, position);
    if (!object) return;
    TankController& tank = *object->GetComponent<TankController>();
    // Set this early because RandomTank reads the team from it for every computer tank that
    // follows.
    hub.playerController = &tank;
    tank.ingameTankInfo = CreateHealthBar(engine, hub.ingameTankInfoPlayer, hub.leftTeamContainer);
    if (hub.mainCamera) {
        hub.mainCamera->SetTarget(object);
        hub.mainCamera->Snap();
    }

    Detecter* zone = nullptr;
    if (!hub.detecter.empty() && engine.HasTemplate(hub.detecter)) {
        // A following sphere stands free in the scene and knows the tank as its owner. Otherwise
        // it becomes a child of the tank, and the tank holds the reference to it.
        af::Object* sphere = engine.Instantiate(hub.detecter, object->Position(), af::Quat::Identity(),
                                                detecterFollows ? nullptr : object);
        zone = sphere ? sphere->GetComponent<Detecter>() : nullptr;
        if (zone && detecterFollows) zone->owner.Reset(object);
        if (zone && !detecterFollows) tank.detecter = zone;
    }
    Finish(tank);
    // After the statistics, so the zone takes the tank's detection radius in both modes.
    if (zone) zone->Init();
}

void SpawnManager::SpawnComputer(const af::Vec3& position, Side side) {
    GameManager& hub = *GameManager::instance(GetEngine());
    const std::string name = side == Side::Ally ? GetRandomAllyTank() : GetRandomEnemyTank();
    if (name.empty()) {
        af::Log::Error("SpawnManager: no tank type for a computer tank of that side");
        return;
    }
    af::Object* object = CreateTank(name, position);
    if (!object) return;
    TankController& tank = *object->GetComponent<TankController>();
    tank.ingameTankInfo =
        side == Side::Ally ? CreateHealthBar(GetEngine(), hub.ingameTankInfoLeft, hub.leftTeamContainer)
                           : CreateHealthBar(GetEngine(), hub.ingameTankInfoRight, hub.rightTeamContainer);
    // Before the kit's initialisation, which tells computer tanks by their brain.
    object->AddComponent<StatePatternEnemy>();
    // What a computer tank's template would say: its statistics are a bot's (SetStats reads
    // this before the kit's initialisation sets it from the brain).
    if (tank.driveController) tank.driveController->isAi = true;
    // Counted only once the tank exists, so a failed creation adds no enemy that nobody could
    // destroy.
    if (side == Side::Enemy) hub.EnemyAmount(hub.EnemyAmount() + 1);
    if (af::Body* body = object->GetComponent<af::Body>()) body->SetAngularDrag(ComputerAngularDrag);
    Finish(tank);
}

// The last steps shared by both kinds of tank, with the statistics set before the drive is
// initialised. Whatever these steps read, such as the brain and the isAi flag, must be in place
// before the call.
void SpawnManager::Finish(TankController& tank) {
    GameManager::instance(GetEngine())->allTanks.push_back(&tank);
    tank.SetStats();
    if (tank.driveController) tank.driveController->Initialize();
}

void SpawnManager::MissionSpawn() {
    GameManager* hub = GameManager::instance(GetEngine());
    if (!hub || !hub->playerData || hub->playerData->missions.empty()) return;
    const Mission& mission = hub->playerData->missions[static_cast<size_t>(hub->CurrentMissionIndex())];
    Area* area = ChooseArea();
    if (!area) return;
    EnableArea(area);
    for (const Mission::SpawnPoint& group : mission.spawnPoint) {
        const auto list = GetSpawnPointsList(area, group.id);
        if (!list) {
            af::Log::Warning("SpawnManager: spawn group with list id " + std::to_string(group.id) +
                             " names no list; skipped");
            continue;
        }
        // A group never gets more tanks than points: 5 tanks on a list of 3 points gives 3 tanks
        // and a warning.
        const int count = std::min<int>(group.tankAmount, static_cast<int>(list->size()));
        if (count < group.tankAmount)
            af::Log::Warning("SpawnManager: spawn list " + std::to_string(group.id) + " holds " +
                             std::to_string(list->size()) + " points for " +
                             std::to_string(group.tankAmount) + " tanks");
        // The first point of the first friendly group goes to the player. With friendly groups of
        // 2 and 3, that makes the player and one ally, then three more allies.
        for (int k = 0; k < count; ++k) {
            const af::Vec3& at = (*list)[static_cast<size_t>(k)];
            if (group.whoSpawn == Mission::SpawnPoint::AllyType::Enemies)
                SpawnComputer(at, Side::Enemy);
            else if (k == 0 && !hub->playerController)
                SpawnPlayer(at, true);
            else
                SpawnComputer(at, Side::Ally);
        }
    }
}

// Takes list 1 for the player's side and list 2 for the enemies, and ignores the mission's spawn
// groups. Short lists shrink the battle: size Four wants 1 against 10, but 8 enemy points give 1
// against 8.
void SpawnManager::BattleFieldSpawn() {
    GameManager* hub = GameManager::instance(GetEngine());
    if (!hub || !hub->playerData) return;
    Area* area = ChooseArea();
    if (!area) return;
    EnableArea(area);
    const TeamSizes sizes = BattlefieldTeamSizes(hub->playerData->currentBattlefieldType);
    // Both ids are valid and the area is not null, so the empty fallback only unwraps the
    // optional.
    const auto own = GetSpawnPointsList(area, 1).value_or(std::vector<af::Vec3>{});
    const auto other = GetSpawnPointsList(area, 2).value_or(std::vector<af::Vec3>{});
    const int allies = std::min<int>(sizes.playerSide, static_cast<int>(own.size()));
    const int enemies = std::min<int>(sizes.enemySide, static_cast<int>(other.size()));
    if (allies < sizes.playerSide || enemies < sizes.enemySide)
        af::Log::Warning("SpawnManager: the area's spawn lists are too short for this battlefield size");
    for (int k = 0; k < allies; ++k) {
        if (k == 0 && !hub->playerController)
            SpawnPlayer(own[static_cast<size_t>(k)], false);
        else
            SpawnComputer(own[static_cast<size_t>(k)], Side::Ally);
    }
    // After the player's side, since an enemy type can be chosen only once the player's team is
    // known.
    for (int k = 0; k < enemies; ++k) SpawnComputer(other[static_cast<size_t>(k)], Side::Enemy);
}

void SpawnManager::MultiplayerSpawn() {
    // The callback does the placing for a room and has to be set before this runs.
    if (networkSpawn)
        networkSpawn();
    else
        af::Log::Error("SpawnManager: a multiplayer battle without a room; nothing spawned");
}

// Leaves the controls as they are when the player has no tank, the tank has no drive or the scene
// has no driving controls.
void SpawnManager::SetGui() {
    const GameManager* hub = GameManager::instance(GetEngine());
    TankController* tank = hub ? hub->playerController : nullptr;
    if (!tank || !tank->driveController) return;
    // A tank without a network view counts as the local player's; one driven by somebody else must
    // not take over this screen's controls.
    if (tank->networkView && !tank->networkView->IsMine()) return;
    af::DrivingControls* controls = af::DrivingControls::current(GetEngine());
    if (!controls) return;
    controls->SetDashboard(tank->driveController, tank->Gun());
    controls->Announce(*tank->driveController);
}
