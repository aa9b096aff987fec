#pragma once
// The model of one battle map, loaded from assets/maps/<mapKey>.json: the terrain's height
// function, the props, and the play areas with their waypoints and spawn lists (the
// battle's `Area`). Plain structs with their defaults here; LoadMapData validates and names the file,
// the key and what was expected on error. The scene builder makes the scene from it, the nav
// layer its mesh (BuildStaticGeometry), tools/mapgen writes it. docs/maps.md has the format.
#include "platform/nav/NavTypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace af {

// y is up, metres. The map is centred on the origin.
struct MapVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

enum class MapPropKind { Tree, House, Rock, Wood, Fence, Wall, Rubble };

const char* ToString(MapPropKind kind);
bool ParseMapPropKind(std::string_view text, MapPropKind& kind);

struct MapProp {
    MapPropKind kind = MapPropKind::Rock;
    MapVec3 position;            // centre of the footprint, on the ground
    float yaw = 0.0f;            // degrees about +y, clockwise seen from above (NavBox's convention)
    MapVec3 size{1, 1, 1};       // collider width (x), height (y), depth (z); a tree's is its trunk
    bool breakable = false;      // a tank breaks it (DestroyableObject); then it is no nav obstacle

    // DestroyableObject::ObjectType of a breakable prop: Fence (0) for fences, Wood (1) otherwise.
    int BreakType() const { return kind == MapPropKind::Fence ? 0 : 1; }
    // Horizontal distance from (x, z) to the prop's footprint; 0 inside it.
    float Distance(float x, float z) const;
};

// A spawn position; yaw as MapProp::yaw (0 faces +z). Multiplayer spawns use the rotation.
struct MapSpawnPoint {
    MapVec3 position;
    float yaw = 0.0f;
};

// One play area (the battle's `Area`).
struct MapArea {
    int areaType = 0;            // Area::AreaType: Area_1 0, Area_2 1, Area_3 2
    float centerX = 0.0f;
    float centerZ = 0.0f;
    float extentX = 100.0f;      // half width along x
    float extentZ = 100.0f;      // half depth along z
    std::vector<MapVec3> waypoints;
    std::vector<MapSpawnPoint> spawnPoints1;
    std::vector<MapSpawnPoint> spawnPoints2;
    std::vector<MapSpawnPoint> spawnPoints3;
    std::vector<MapSpawnPoint> spawnPointsAdditional;

    // The list a Mission::SpawnPoint id names (0 additional, 1..3); nullptr for any other id.
    const std::vector<MapSpawnPoint>* SpawnList(int id) const;
    bool Contains(float x, float z) const;
};

// A smooth bump: height × (1 + cos(π d / radius)) / 2 within radius of (x, z); negative digs.
struct MapHill {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 50.0f;
    float height = 5.0f;
};

// Heights sampled evenly over the whole terrain, row-major: row r lies at z = minZ + r × step.
struct MapHeightGrid {
    int columns = 0;
    int rows = 0;
    std::vector<float> heights;
};

struct MapTerrain {
    float sizeX = 400.0f;
    float sizeZ = 400.0f;
    float baseHeight = 0.0f;
    float meshSpacing = 2.0f;    // distance between the vertices of the static geometry
    MapHeightGrid grid;          // optional (0 × 0): bilinear
    std::vector<MapHill> hills;  // added to the grid

    float MinX() const { return -sizeX * 0.5f; }
    float MaxX() const { return sizeX * 0.5f; }
    float MinZ() const { return -sizeZ * 0.5f; }
    float MaxZ() const { return sizeZ * 0.5f; }
    // Height of the ground at (x, z); clamped to the edge outside the map.
    float Height(float x, float z) const;
    // Slope of the ground at (x, z) in degrees.
    float SlopeDegrees(float x, float z) const;
};

// The content limits every shipped map keeps (docs/maps.md); validation checks the counts.
struct MapLimits {
    bool requireEveryAreaType = true;  // areas of type 0, 1 and 2
    size_t minWaypoints = 3;
    size_t minSpawnPoints12 = 17;      // battlefield needs 8 and 10; multiplayer indices reach 16
    size_t minSpawnPoints3 = 6;
    size_t minSpawnPointsAdditional = 6;
    float minPointSpacing = 10.0f;     // between any two spawn points of one area
    float maxPointSlope = 15.0f;       // degrees, anywhere within footprintRadius of a point
    float footprintRadius = 3.0f;
    float propClearance = 5.0f;        // from a spawn point to any prop's footprint
    float waypointClearance = 4.0f;    // from a waypoint to any prop's footprint
    float heightTolerance = 0.5f;      // a point's y against the terrain under it
};

struct MapData {
    int format = 1;
    std::string mapKey;
    std::string description;
    std::uint32_t seed = 0;
    MapTerrain terrain;
    std::vector<MapProp> props;
    std::vector<MapArea> areas;

    // The first area of the type, as the spawner looks it up; nullptr when there is none.
    const MapArea* FindArea(int areaType) const;
};

class MapDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shipped maps, in the catalogue's spelling.
const std::vector<std::string>& MapKeys();

// assets/maps/<mapKey>.json under assetsDir; parsed, validated against limits, and its mapKey
// must match. Throws MapDataError.
MapData LoadMapData(const std::string& assetsDir, const std::string& mapKey, const MapLimits& limits = {});
// The same for the file at `path` (mapgen checks a folder of its own).
MapData LoadMapDataFile(const std::string& path, const std::string& mapKey, const MapLimits& limits = {});
// Parses JSON text (fileName is only for messages) without validating. Throws MapDataError.
MapData ParseMapData(const std::string& text, const std::string& fileName);
// Every broken rule as "key: expected ..., found ...". Empty when the map is fine.
std::vector<std::string> ValidateMapData(const MapData& map, const MapLimits& limits = {});
// The file format, as LoadMapData reads it back.
std::string MapDataToJson(const MapData& map);

// The static geometry the navigation mesh is built from: the terrain as a grid of triangles at
// terrain.meshSpacing, and every prop that is not breakable as an obstacle column.
NavGeometry BuildStaticGeometry(const MapData& map);

} // namespace af
