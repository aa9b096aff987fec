/*
 * Builds a playable battle out of a map record: terrain, props, boundary walls, spawn areas,
 * navigation, camera, managers and HUD. RegisterBattleScenes registers the tank templates and one
 * scene per map file, and keeps each loaded map in that scene's builder. When a scene is built,
 * BuildBattleScene finds or loads the player record, creates the map's objects, then wires them
 * into the GameManager it returns. Its order matters, because later steps take pointers made by
 * earlier ones, such as the waypoints, the follow camera and the rain emitter.
 */
#include "game/scenes/BattleScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "game/ai/NavMeshHolder.h"
#include "game/battle/Area.h"
#include "game/battle/BattleHud.h"
#include "game/battle/CamSwitcher.h"
#include "game/battle/DestroyableObject.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/MissionManager.h"
#include "game/battle/SetWeatherOnLevel.h"
#include "game/battle/SpawnManager.h"
#include "game/battle/WaypointsManager.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "game/data/Catalogue.h"
#include "game/combat/TankGun.h"
#include "game/data/GameDataContainer.h"
#include "game/data/SaveDataContainer.h"
#include "game/scenes/MapData.h"
#include "game/scenes/TankTemplates.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Colliders.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/ParticleEmitter.h"
#include "platform/visual/Sun.h"

using af::Rgba;
using af::Vec3;

namespace {

// What the tank kit's templates need from the game: the combat state on every tank, the shell
// component on every shell.
TankTemplateHooks GameHooks() {
    TankTemplateHooks hooks;
    hooks.onTankBuilt = [](af::Object& root, const TankDefinition& d) {
        auto* tank = root.AddComponent<TankController>();
        tank->tankNameKey = d.name;
        // The side is compared as exact text: "Nazy" gives Nazy, and any other text, a misspelt
        // one included, gives AntiNazy.
        tank->team = d.side == "Nazy" ? Tank::AllyType::Nazy : Tank::AllyType::AntiNazy;
        tank->destroyedModel = TankTemplates::WreckTemplate(d.name);
    };
    hooks.onShellBuilt = [](af::Object& shell, const af::AmmoRow&) { shell.AddComponent<Projectile>(); };
    return hooks;
}

// Keeps the authored record alive beside a container the scene had to make itself.
class OwnedRecord : public af::Component {
public:
    explicit OwnedRecord(PlayerData value) : record(std::move(value)) {}
    PlayerData record;
};

// Prefers the record of the container already running, so that a battle goes on with the player's
// current data. Otherwise it builds a container on a new object around the catalogue's record. The
// pointer returned in that case points into the OwnedRecord component and is good only as long as
// that component exists.
PlayerData* RunningRecord(af::Engine& engine, const BattleSceneOptions& options) {
    if (GameDataContainer* container = GameDataContainer::Instance(engine))
        if (container->CurrentPlayerData()) return container->CurrentPlayerData();
    af::Log::Warning("battle scene: no data container runs; loading the catalogue and the save file");
    af::Object* object = engine.CreateObject("GameDataContainer");
    auto* owned = object->AddComponent<OwnedRecord>(Catalogue::Load(options.assetsDir / Catalogue::FileName));
    auto* save = object->AddComponent<SaveDataContainer>(options.dataDir, engine.Service<af::Prefs>());
    object->AddComponent<GameDataContainer>(save, &owned->record);
    return &owned->record;
}

af::Object* Part(af::Engine& engine, af::Object* parent, const char* name, const Vec3& at) {
    af::Object* o = engine.CreateObject(name, parent);
    o->localPosition = at;
    return o;
}

af::MeshVisual* Box(af::Engine& engine, af::Object* parent, const char* name, const Vec3& at, const Vec3& size,
                    Rgba color) {
    auto* mesh = Part(engine, parent, name, at)->AddComponent<af::MeshVisual>();
    mesh->SetBox(size);
    mesh->color = color;
    return mesh;
}

// The ground is made twice from one height function: a mesh to look at and a separate collider to
// drive on. Each has its own grid, so the two surfaces can differ slightly between samples.
void BuildTerrain(af::Engine& engine, const af::MapData& map) {
    const af::MapTerrain& terrain = map.terrain;
    af::Object* ground = engine.CreateObject("Terrain");

    af::HeightfieldDesc look;
    look.sizeX = terrain.sizeX;
    look.sizeZ = terrain.sizeZ;
    // One step for about 3 units of the longer side, kept within 64 to 256: 600 gives 200, 120
    // gives 40 and is raised to 64, 900 gives 300 and is lowered to 256.
    look.resolution = std::clamp(static_cast<int>(std::max(terrain.sizeX, terrain.sizeZ) / 3), 64, 256);
    // The lambda holds its own copy of the terrain, so it does not depend on the map reference
    // outliving this call.
    look.height = [terrain](float x, float z) { return terrain.Height(x, z); };
    const float base = terrain.baseHeight;
    look.bands = {{base - 1.5f, Rgba::Bytes(92, 104, 62)},  {base + 2.5f, Rgba::Bytes(108, 140, 70)},
                  {base + 6.0f, Rgba::Bytes(132, 148, 80)}, {base + 10.0f, Rgba::Bytes(150, 140, 98)},
                  {base + 1000.0f, Rgba::Bytes(168, 166, 158)}};
    look.smooth = true;  // the light and colour run across the triangles; no facets
    auto* mesh = ground->AddComponent<af::MeshVisual>();
    mesh->SetHeightfield(look);
    mesh->color = {1, 1, 1, 1};
    mesh->castShadow = false;

    // The collider's grid starts at the map's corner and samples the same height function.
    const float spacing = terrain.meshSpacing;
    // The width is rounded to a whole number of cells, and there are at least two columns, so
    // columns - 1 is never zero in the division below. A width of 200 at spacing 3 gives 67 cells
    // and 68 columns.
    const int columns = std::max(2, static_cast<int>(std::lround(terrain.sizeX / spacing)) + 1);
    const int rows = std::max(2, static_cast<int>(std::lround(terrain.sizeZ / spacing)) + 1);
    // The cell is worked out again from the rounded count so that the last column lands on the
    // map's edge: 200 / 67 is about 2.985, not 3.
    const float cell = terrain.sizeX / static_cast<float>(columns - 1);
    std::vector<float> heights(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // Heights are stored row by row with x running fastest, so column c of row r is at r * columns
    // + c.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            heights[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
                terrain.Height(terrain.MinX() + static_cast<float>(c) * cell,
                               terrain.MinZ() + static_cast<float>(r) * cell);
    af::Object* collider = Part(engine, ground, "TerrainCollider", {terrain.MinX(), 0, terrain.MinZ()});
    auto* field = collider->AddComponent<af::HeightfieldCollider>();
    field->SetHeights(columns, rows, cell, std::move(heights));
    field->stationary = true;
}

// Adds only the visible parts; the collider belongs to the prop itself and is made in BuildProps.
// The prop's origin is at its foot, so parts are raised by half their height to stand on it.
void DressProp(af::Engine& engine, af::Object* prop, const af::MapProp& p) {
    const Vec3 s{p.size.x, p.size.y, p.size.z};
    switch (p.kind) {
    case af::MapPropKind::Tree: {
        auto* trunk = Part(engine, prop, "Trunk", {0, s.y / 2, 0})->AddComponent<af::MeshVisual>();
        trunk->SetCylinder(std::max(s.x, s.z) / 2, s.y, af::Axis::Y, 7);
        trunk->color = Rgba::Bytes(96, 70, 46);
        // The crown is 45 percent of the trunk's height but at least 2: a height of 6 gives 2.7,
        // while a height of 4 gives 1.8 and is raised to 2.
        const float crown = std::max(2.0f, s.y * 0.45f);
        for (int layer = 0; layer < 3; ++layer) {
            // Each layer sits higher and is narrower than the one before. For a height of 6 the
            // cones are placed at 4.5, 5.715 and 6.93, with radii of about 2.3, 1.76 and 1.22.
            auto* cone = Part(engine, prop, "Crown", {0, s.y * 0.75f + crown * 0.45f * static_cast<float>(layer), 0})
                             ->AddComponent<af::MeshVisual>();
            cone->SetCone(crown * (0.85f - 0.2f * static_cast<float>(layer)), crown, 7);
            cone->color = p.breakable ? Rgba::Bytes(86, 126, 62) : Rgba::Bytes(56, 98, 52);
        }
        break;
    }
    case af::MapPropKind::House: {
        Box(engine, prop, "Walls", {0, s.y / 2, 0}, s, Rgba::Bytes(214, 204, 182));
        // The roof is 2.2 high, so raising its centre by 1.1 over the walls puts its underside on
        // their top edge.
        auto* roof = Part(engine, prop, "Roof", {0, s.y + 1.1f, 0})->AddComponent<af::MeshVisual>();
        roof->SetBox({s.x + 0.6f, 2.2f, s.z * 0.7f});
        roof->color = Rgba::Bytes(150, 62, 46);
        break;
    }
    case af::MapPropKind::Rock: {
        auto* rock = Part(engine, prop, "Rock", {0, s.y / 2, 0})->AddComponent<af::MeshVisual>();
        rock->SetMesh(af::BuildSphereMesh(6), af::MeshKind::Sphere, s);
        rock->color = Rgba::Bytes(128, 124, 116);
        break;
    }
    case af::MapPropKind::Wood:
        Box(engine, prop, "Wood", {0, s.y / 2, 0}, s, Rgba::Bytes(150, 112, 64));
        break;
    case af::MapPropKind::Fence:
        Box(engine, prop, "Fence", {0, s.y / 2, 0}, s, Rgba::Bytes(132, 100, 64));
        break;
    case af::MapPropKind::Wall:
        Box(engine, prop, "Wall", {0, s.y / 2, 0}, s, Rgba::Bytes(150, 142, 130));
        break;
    case af::MapPropKind::Rubble:
        Box(engine, prop, "Rubble", {0, s.y / 2, 0}, s, Rgba::Bytes(112, 104, 96));
        break;
    }
}

void BuildProps(af::Engine& engine, const af::MapData& map) {
    af::Object* props = engine.CreateObject("Props");
    for (const af::MapProp& p : map.props) {
        af::Object* prop = engine.CreateObject(af::ToString(p.kind), props);
        prop->localPosition = {p.position.x, p.position.y, p.position.z};
        prop->localRotation = af::Quat::Euler(0, p.yaw, 0);
        auto* box = prop->AddComponent<af::BoxCollider>();
        box->size = {p.size.x, p.size.y, p.size.z};
        // The box is raised by half its height so that it stands on the prop's position: a height
        // of 4 gives a centre at 2 and a span from 0 to 4.
        box->center = {0, p.size.y / 2, 0};
        box->stationary = true;  // props stand where the map puts them until they break
        if (p.breakable) {
            // A trigger: tanks roll into it and break it rather than stopping dead.
            box->isTrigger = true;
            // The cast carries the number over unchanged, so BreakType and ObjectType have to
            // number their kinds alike.
            prop->AddComponent<DestroyableObject>()->objectType = static_cast<DestroyableObject::ObjectType>(p.BreakType());
        }
        DressProp(engine, prop, p);
    }
}

std::vector<af::Object*> Points(af::Engine& engine, af::Object* area, const char* name,
                                const std::vector<af::MapSpawnPoint>& points) {
    std::vector<af::Object*> out;
    for (size_t i = 0; i < points.size(); ++i) {
        const af::MapSpawnPoint& p = points[i];
        af::Object* o = engine.CreateObject(std::string(name) + " " + std::to_string(i), area);
        o->localPosition = {p.position.x, p.position.y + SpawnLift, p.position.z};
        o->localRotation = af::Quat::Euler(0, p.yaw, 0);
        out.push_back(o);
    }
    return out;
}

// Waypoints are recorded twice: in their own area, and in one list across all areas, in map order,
// which BuildBattleScene gives to the WaypointsManager. Both hold plain pointers to the same
// objects, which are children of the area's object.
std::vector<af::Object*> BuildAreas(af::Engine& engine, const af::MapData& map) {
    std::vector<af::Object*> waypoints;
    for (size_t a = 0; a < map.areas.size(); ++a) {
        const af::MapArea& m = map.areas[a];
        af::Object* object = engine.CreateObject("Area " + std::to_string(a));
        auto* area = object->AddComponent<Area>();
        area->areatype = static_cast<AreaType>(m.areaType);
        for (size_t i = 0; i < m.waypoints.size(); ++i) {
            af::Object* w = engine.CreateObject("Waypoint " + std::to_string(i), object);
            w->localPosition = {m.waypoints[i].x, m.waypoints[i].y, m.waypoints[i].z};
            area->waypoints.push_back(w);
            waypoints.push_back(w);
        }
        area->spawnPoints1 = Points(engine, object, "SpawnPoint1", m.spawnPoints1);
        area->spawnPoints2 = Points(engine, object, "SpawnPoint2", m.spawnPoints2);
        area->spawnPoints3 = Points(engine, object, "SpawnPoint3", m.spawnPoints3);
        area->spawnPointsAdditional = Points(engine, object, "SpawnPointAdditional", m.spawnPointsAdditional);
    }
    return waypoints;
}

// A map without a usable mesh does not stop the scene: the error is logged and no NavMeshHolder is
// made, so code that looks for the holder has to cope with there being none.
void BuildNavigation(af::Engine& engine, const af::MapData& map, const BattleSceneOptions& options) {
    af::NavCacheOptions cache;
    std::error_code error;
    const std::filesystem::path folder = options.dataDir / NavCacheFolder;
    std::filesystem::create_directories(folder, error);
    // The cache gets a place only when the folder is there and a data folder was given. Otherwise
    // its options keep their defaults and the mesh is still loaded.
    if (!error && !options.dataDir.empty()) {
        cache.directory = folder.string();
        cache.name = map.mapKey;
    }
    af::NavLoadReport report;
    af::NavMesh mesh = af::NavMesh::Load(af::BuildStaticGeometry(map), af::NavSettings{}, cache, &report);
    if (!mesh.IsValid()) {
        af::Log::Error("battle scene '" + map.mapKey + "': no navigation mesh: " + mesh.Error());
        return;
    }
    if (!report.cacheNote.empty()) af::Log::Info("navigation '" + map.mapKey + "': " + report.cacheNote);
    engine.CreateObject("Navigation")->AddComponent<NavMeshHolder>()->Own(std::move(mesh));
}

// A source for one of the run's sounds; silent when the run has no sound bank.
af::AudioSource* Jingle(af::Engine& engine, af::Object* parent, const char* name, std::string_view clip) {
    auto* source = engine.CreateObject(name, parent)->AddComponent<af::AudioSource>();
    if (const af::SoundBank* bank = engine.Service<af::SoundBank>()) source->clip = bank->Find(clip);
    return source;
}

} // namespace

// Walls along the map's edges: past them the terrain ends, and a tank that drove off would
// fall for ever.
void BuildBoundary(af::Engine& engine, const af::MapData& map) {
    const af::MapTerrain& t = map.terrain;
    af::Object* boundary = engine.CreateObject("Boundary");
    const float height = 400, thick = 10;
    struct Side { Vec3 at, size; };
    // Each wall's centre lies half a thickness outside the edge, which puts the inner face on the
    // edge itself: with an edge at 100 and a thickness of 10, the centre is at 105 and the wall
    // spans 100 to 110. The extra 2 * thick in length closes the corners. Centred on y 0, a wall
    // reaches from -200 to 200.
    const Side sides[] = {
        {{t.MinX() - thick / 2, 0, 0}, {thick, height, t.sizeZ + 2 * thick}},
        {{t.MaxX() + thick / 2, 0, 0}, {thick, height, t.sizeZ + 2 * thick}},
        {{0, 0, t.MinZ() - thick / 2}, {t.sizeX + 2 * thick, height, thick}},
        {{0, 0, t.MaxZ() + thick / 2}, {t.sizeX + 2 * thick, height, thick}},
    };
    for (const Side& s : sides) {
        af::Object* wall = Part(engine, boundary, "Edge", s.at);
        auto* box = wall->AddComponent<af::BoxCollider>();
        box->size = s.size;
        box->stationary = true;
    }
}

void BuildMapGeometry(af::Engine& engine, const af::MapData& map) {
    BuildTerrain(engine, map);
    BuildProps(engine, map);
    BuildBoundary(engine, map);
}

GameManager* BuildBattleScene(af::Engine& engine, const af::MapData& map, const BattleSceneOptions& options) {
    PlayerData* record = RunningRecord(engine, options);

    engine.CreateObject("Sun")->AddComponent<af::Sun>();
    BuildMapGeometry(engine, map);
    const std::vector<af::Object*> waypoints = BuildAreas(engine, map);
    if (options.navigation) BuildNavigation(engine, map, options);

    af::Object* camera = engine.CreateObject("Main Camera");
    camera->localPosition = {0, 30, map.terrain.MinZ()};
    camera->AddComponent<af::CameraView>();
    auto* follow = camera->AddComponent<af::FollowCamera>();
    // The rain falls in a box carried in front of the lens; the weather sets how hard.
    af::Object* shower = Part(engine, camera, "Rain", {0, 0, 18});
    auto* rain = shower->AddComponent<af::ParticleEmitter>(af::ParticleKind::Rain);
    rain->intensity = 0;

    af::Object* hubObject = engine.CreateObject("GameManager");
    auto* hub = hubObject->AddComponent<GameManager>();
    hub->playerData = record;
    hub->mainCamera = follow;
    hub->missionManager = hubObject->AddComponent<MissionManager>();
    hub->spawnManager = hubObject->AddComponent<SpawnManager>();
    hub->guiManager = hubObject->AddComponent<GuiManager>();
    hub->waypointsManager = hubObject->AddComponent<WaypointsManager>();
    hub->waypointsManager->waypoints = waypoints;
    hubObject->AddComponent<CamSwitcher>();
    hub->woodDestroyPrefab = std::string(TankTemplates::WoodSplinters);
    if (record)
        for (const Tank& tank : record->tanks) {
            const std::string name = TankTemplates::TankTemplate(tank.tankName);
            // Tanks in the record without a registered template are left out, so the spawn manager
            // gets no name the engine does not know. The templates therefore have to be registered
            // before a scene is built.
            if (engine.HasTemplate(name)) hub->spawnManager->tanks.push_back(name);
        }
    hub->winSnd = Jingle(engine, hubObject, "WinSound", af::SoundBank::WinJingle);
    hub->loseSnd = Jingle(engine, hubObject, "LoseSound", af::SoundBank::LoseJingle);

    auto* weather = engine.CreateObject("Weather")->AddComponent<SetWeatherOnLevel>();
    weather->rain = rain;

    // Comes last, since the HUD builder receives the hub with its managers, camera and sounds
    // already set.
    BuildBattleHud(engine, *hub, *hub->guiManager);
    return hub;
}

std::vector<std::string> ListMapKeys(const std::filesystem::path& assetsDir) {
    std::vector<std::string> keys;
    const std::filesystem::path folder = assetsDir / "maps";
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so a missing folder is logged below and yields an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".json") keys.push_back(entry.path().stem().string());
    if (error) af::Log::Error("battle scenes: cannot list " + folder.string() + ": " + error.message());
    // Directory order is unspecified; sorting makes the keys come out in the same order on each
    // run.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> RegisterBattleScenes(af::Engine& engine, const std::filesystem::path& assetsDir,
                                              const std::filesystem::path& dataDir) {
    TankTemplates::RegisterAll(engine, assetsDir, GameHooks());
    RegisterBattleTemplates(engine);

    const std::vector<std::string> keys = ListMapKeys(assetsDir);

    BattleSceneOptions options{assetsDir, dataDir, true};
    for (const std::string& key : keys) {
        // Read and checked now, so a broken map stops the start with its file's name rather than
        // leaving an empty scene when a battle is chosen.
        auto map = std::make_shared<const af::MapData>(af::LoadMapData(assetsDir.string(), key));
        // The builder shares ownership of the map and copies the options, so both outlive this
        // function and serve each time the scene is built. Sharing also lets the lambda be copied
        // without copying the map.
        engine.RegisterScene(key, [map, options](af::Engine& e) { BuildBattleScene(e, *map, options); });
    }
    return keys;
}
