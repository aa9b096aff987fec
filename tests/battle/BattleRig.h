/*
 * Builds a complete battle in memory for tests. Small helpers make tanks, missions and a player
 * record; Rig takes the record over, sets up the engine's services, saves the record to the
 * scratch folder, registers tank templates, then wires hub, camera, HUD and areas together.
 * Nothing is spawned until Start runs the first frame, so a test may still swap services or change
 * fields between construction and Start. Afterwards it drives time with Frames and reads results
 * through the public pointers, the record or the save file.
 */
#pragma once
// A battle scene for the rule tests, built the way the scene builder builds one but without a
// map: the real HUD and hub wiring, play areas whose spawn points sit at positions a test can
// name (PointOf), plain box tanks from the record's tank names, a scripted ads provider, the
// rate-us prompt and a save component writing into a scratch folder.
#include "tests/support/ScratchFolder.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/ads/VexAdsManager.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/battle/Area.h"
#include "game/battle/BattleHud.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/MissionManager.h"
#include "game/battle/SpawnManager.h"
#include "game/combat/TankController.h"
#include "game/data/Catalogue.h"
#include "game/data/GameDataContainer.h"
#include "game/data/SaveDataContainer.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/ScriptedAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/FollowCamera.h"

namespace battletest {

// The macro has to be defined by the build; the catalogue and the ammunition table are both read
// from this folder.
inline std::filesystem::path AssetsDir() { return ARMORFALL_TEST_ASSETS; }

// A folder of its own per test case, removed afterwards.
using Scratch = af::test::ScratchFolder;

// Where point k of spawn list `list` (0 additional, 1..3) of the rig's area `area` stands.
inline af::Vec3 PointOf(int area, int list, int k) {
    // Lists are 400 apart in x, points 15 apart, areas 300 apart in z: PointOf(1, 2, 3) is (845,
    // 0.5, 300). A list of more than 27 points would run into the positions of the next one; the
    // rig's default of 18 ends 255 from its start.
    return {static_cast<float>(list * 400 + k * 15), 0.5f, static_cast<float>(area * 300)};
}

struct TankSpec {
    std::string name;
    Tank::AllyType side = Tank::AllyType::AntiNazy;
    bool owned = false;
};

inline Tank MakeTank(const TankSpec& spec) {
    Tank tank;
    tank.tankName = spec.name;
    tank.allyType = spec.side;
    tank.unlock = spec.owned;
    // Every test tank gets the same stats, so tanks differ only in name, side and ownership. The
    // repair tests count on a full armour of 100.
    tank.tankStats = {100, 40, 20, 3, 60};
    return tank;
}

inline Mission MakeMission(std::string mapKey, AreaType area, std::vector<Mission::SpawnPoint> groups,
                           float reward = 100) {
    Mission m;
    m.mapKey = std::move(mapKey);
    m.areaType = area;
    m.spawnPoint = std::move(groups);
    m.reward = reward;
    m.missionText = "Hold the line";
    return m;
}

// The authored record (upgrade rows, crew, stocks) with two tank types a side, the first of
// each owned, and `missions` missions on maps "Map<i>".
inline PlayerData MakeRecord(int missions = 10) {
    // Only tanks and missions are replaced below; whatever else the catalogue holds reaches the
    // tests as authored, so changing that file can change their results.
    PlayerData record = Catalogue::Load(AssetsDir() / "catalogue.json");
    record.tanks.clear();
    record.missions.clear();
    for (const TankSpec& spec : {TankSpec{"Alpha", Tank::AllyType::AntiNazy, true},
                                 TankSpec{"Bravo", Tank::AllyType::AntiNazy, false},
                                 TankSpec{"Nord", Tank::AllyType::Nazy, true},
                                 TankSpec{"Ost", Tank::AllyType::Nazy, false}})
        record.tanks.push_back(MakeTank(spec));
    using G = Mission::SpawnPoint;
    // Rewards rise by 10 per entry, so mission 0 pays 100 and mission 3 pays 130, and a test can
    // tell from the amount which entry was used.
    for (int i = 0; i < missions; ++i)
        record.missions.push_back(MakeMission("Map" + std::to_string(i), AreaType::Area_1,
                                              {G{1, 2, G::AllyType::Ally}, G{2, 2, G::AllyType::Enemies}},
                                              100.0f + 10.0f * static_cast<float>(i)));
    // Needs at least one mission; asking for a record with none would index an empty vector.
    record.missions[0].unlock = true;
    // Points into the record's own tank list. Moving the record keeps the vector's elements where
    // they are, so the pointer survives the move into Rig. A copy would leave it aimed at the
    // source's tanks, and adding a tank later could reallocate the list and leave it dangling.
    record.currentPlayerTank = &record.tanks[0];
    record.currentPlayerAlly = Tank::AllyType::AntiNazy;
    record.currentGameMode = GameMode::Missions;
    record.repairKit.amount = 3;
    record.ammoAmount = 5;
    return record;
}

struct RigOptions {
    std::vector<AreaType> areas{AreaType::Area_1, AreaType::Area_2, AreaType::Area_3};
    int pointsPerList = 18;
    bool withAds = true;
};

// Members are built in declaration order and destroyed in reverse, so the record and the scratch
// folder, declared before the engine, outlive the components that use them. Those components hold
// the address of the record member, so a Rig has to stay where it was built; hold it by pointer if
// its lifetime must vary.
class Rig {
public:
    explicit Rig(PlayerData recordIn, RigOptions options = {}) : record(std::move(recordIn)) {
        // Services go in first because the components and the HUD created further down may look
        // them up. The physics world starts empty; bodies come with the spawned tanks.
        engine.AddService<af::PhysicsWorld>();
        engine.AdoptService<af::AmmoTable>(af::AmmoTable::Load(AssetsDir() / "ammo.json"));
        // Without ads, provider and ads stay null and no VexAdsManager is created, so such a test
        // must not touch either pointer.
        if (options.withAds) {
            auto owned = std::make_unique<af::ScriptedAdsProvider>();
            // The raw pointer is taken before ownership moves into the service; it lets a test
            // script the outcome of the next video while the engine owns the provider.
            provider = owned.get();
            ads = &engine.AddService<af::AdsService>(std::move(owned));
            ads->SetSdkKey(std::string(86, 'k'));
            VexAdsManager::Create(engine, "rewarded", "interstitial", "banner");
        }
        rateUs = &engine.AddService<af::RateUsPrompt>();

        af::Object* data = engine.CreateObject("GameDataContainer");
        save = data->AddComponent<SaveDataContainer>(scratch.Path(), nullptr);
        save->SetPlayerData(&record);
        save->Save();  // a file to load, so the container keeps this record as it is
        data->AddComponent<GameDataContainer>(save, &record);

        // Templates must be known before the first frame, when the spawner asks for tanks by path.
        RegisterBattleTemplates(engine);
        for (const Tank& tank : record.tanks) RegisterTankTemplate(tank);

        af::Object* hubObject = engine.CreateObject("GameManager");
        hub = hubObject->AddComponent<GameManager>();
        // Hub, save component and data container all get the same record, so a change made through
        // one of them is visible in rig.record.
        hub->playerData = &record;
        missions = hubObject->AddComponent<MissionManager>();
        spawner = hubObject->AddComponent<SpawnManager>();
        gui = hubObject->AddComponent<GuiManager>();
        hub->missionManager = missions;
        hub->spawnManager = spawner;
        hub->guiManager = gui;
        // These paths must match the names given in RegisterTankTemplate exactly, prefix included.
        // They follow the order of the record's tanks.
        for (const Tank& tank : record.tanks) spawner->tanks.push_back("Test/Tanks/" + tank.tankName);

        af::Object* camera = engine.CreateObject("Main Camera");
        hub->mainCamera = camera->AddComponent<af::FollowCamera>();
        // Comes after the hub and its managers exist and are linked, since the HUD is built
        // against both references.
        canvas = BuildBattleHud(engine, *hub, *gui);

        // An area's index is its position in options.areas, not its AreaType. PointOf takes that
        // index, so a rig with only Area_3 still has it at index 0, z = 0.
        for (size_t a = 0; a < options.areas.size(); ++a) AddArea(static_cast<int>(a), options.areas[a], options.pointsPerList);
    }
    // The battle starts before the first physics step, so spawned tanks still stand where they
    // were put.
    void Start() { engine.Frame(0.001); }
    // The default step of 0.02 s makes 50 frames one second of unscaled time.
    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }

    // Keeps the order of hub->allTanks, which the camera test relies on to predict who is shown
    // next. The pointers are a snapshot; call it again after tanks have been added or removed.
    std::vector<TankController*> TanksOf(Tank::AllyType side) const {
        std::vector<TankController*> out;
        for (TankController* t : af::Targets(hub->allTanks))
            if (t->team == side) out.push_back(t);
        return out;
    }
    // What the save file holds now.
    Assets::Scripts::SaveData Saved() const { return SaveDataContainer::ReadFile(save->FilePath()); }

    std::vector<Area*> areas;
    PlayerData record;
    Scratch scratch;
    af::Engine engine;
    // Pointers from here down are borrowed: the engine owns the services and objects, and they are
    // valid only as long as it keeps them.
    af::ScriptedAdsProvider* provider = nullptr;  // the engine's services
    af::AdsService* ads = nullptr;
    af::RateUsPrompt* rateUs = nullptr;
    SaveDataContainer* save = nullptr;
    GameManager* hub = nullptr;
    MissionManager* missions = nullptr;
    SpawnManager* spawner = nullptr;
    GuiManager* gui = nullptr;
    af::Object* canvas = nullptr;

private:
    void RegisterTankTemplate(const Tank& tank) {
        const std::string name = tank.tankName;
        const Tank::AllyType side = tank.allyType;
        // The lambda copies name and side because it runs later, whenever a tank is spawned, and
        // so does not depend on the Tank reference still being alive.
        engine.RegisterTemplate("Test/Tanks/" + name, [name, side](af::Engine& e) {
            af::Object* root = e.CreateObject(name);
            auto* body = root->AddComponent<af::Body>();
            body->SetMass(30000);
            body->SetAngularDrag(2);
            auto* hull = root->AddComponent<af::BoxCollider>();
            // A box 3 wide, 2 high and 6 long. Centred 1 above the root, its underside lies at the
            // root's own height.
            hull->size = {3, 2, 6};
            hull->center = {0, 1, 0};
            root->AddComponent<af::GunController>();
            root->AddComponent<af::DriveController>();
            auto* tank = root->AddComponent<TankController>();
            // The key and team are set before the root is returned, so the spawner receives a tank
            // that already knows its record entry and side.
            tank->tankNameKey = name;
            tank->team = side;
            return root;
        });
    }

    void AddArea(int index, AreaType type, int points) {
        af::Object* object = engine.CreateObject("Area" + std::to_string(index));
        auto* area = object->AddComponent<Area>();
        area->areatype = type;
        // The index in this array is the list number that PointOf takes: 0 is the additional list,
        // 1 to 3 the numbered ones. Changing the order would put every point of a list in the
        // wrong place.
        std::vector<af::Object*>* lists[] = {&area->spawnPointsAdditional, &area->spawnPoints1, &area->spawnPoints2,
                                             &area->spawnPoints3};
        for (int list = 0; list < 4; ++list)
            for (int k = 0; k < points; ++k) {
                af::Object* p = engine.CreateObject("Spawn", object);
                p->localPosition = PointOf(index, list, k);
                lists[list]->push_back(p);
            }
        // Three waypoints 20 apart in x, 50 beyond the area's row of spawn points in z: area 1 has
        // them at z = 350.
        for (int w = 0; w < 3; ++w) {
            af::Object* p = engine.CreateObject("Waypoint", object);
            p->localPosition = {static_cast<float>(w * 20), 0, static_cast<float>(index * 300 + 50)};
            area->waypoints.push_back(p);
        }
        areas.push_back(area);
    }
};

} // namespace battletest
