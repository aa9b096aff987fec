// Areas, spawn blocks, and the placement of waypoints and spawn points. The rules here are a
// little stricter than MapCheck's, so rounding and voxels never push a point over a limit.
#include "tools/mapgen/Generator.h"
#include "game/scenes/MapCheck.h"

#include <algorithm>
#include <cmath>

namespace af::mapgen {
namespace {

// Supplies the random numbers, the gate that every prop passes, the layout of areas and the final
// search for waypoints and spawn points. The calls share one Plan and depend on their order.
// LayOutAreas needs the terrain size and reserves the spawn blocks, Place then keeps props off
// them, and PlacePoints comes last because it builds the navigation mesh from the terrain and
// props as they stand. Points are found by trying spots and keeping those that pass spacing, slope
// and path tests.
constexpr float Pi = 3.14159265358979f;
constexpr float SpawnSpacing = 12.0f;
constexpr float SpawnClearance = 6.5f;
constexpr float WaypointClearance = 5.5f;
constexpr float SpawnSlope = 12.0f;
constexpr float WaypointSlope = 18.0f;
constexpr float PropMargin = 8.0f;  // props keep this far outside the spawn blocks

// Takes the steepest of the centre and eight points on a circle of 3.5 m, one every 45 degrees. A
// spot that is level in the middle but lies on the lip of a crater is caught this way.
float FootprintSlope(const MapTerrain& t, float x, float z) {
    float worst = t.SlopeDegrees(x, z);
    for (int k = 0; k < 8; ++k) {
        const float a = k * Pi / 4;
        worst = std::max(worst, t.SlopeDegrees(x + 3.5f * std::cos(a), z + 3.5f * std::sin(a)));
    }
    return worst;
}

// With no props the result stays at 1e9, so any clearance test passes.
float PropDistance(const MapData& map, float x, float z) {
    float best = 1e9f;
    for (const MapProp& p : map.props) best = std::min(best, p.Distance(x, z));
    return best;
}

NavVec3 On(const MapTerrain& t, float x, float z) { return {x, t.Height(x, z), z}; }

std::size_t Needed(int list) { return list == 1 || list == 2 ? 18 : 7; }  // one more than the limit

// Returns a reference, so assigning to the result fills the area itself. Any number other than 1
// to 3 means the additional list.
std::vector<MapSpawnPoint>& ListOf(MapArea& area, int list) {
    switch (list) {
    case 1: return area.spawnPoints1;
    case 2: return area.spawnPoints2;
    case 3: return area.spawnPoints3;
    default: return area.spawnPointsAdditional;
    }
}

} // namespace

// The state moves on by a fixed odd step and only the output is mixed, so the state visits every
// 64-bit value before it repeats. The unsigned overflow is intended.
std::uint64_t Rng::Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Uses the top 24 bits, which a float holds exactly, so the fraction stays below 1. With half of
// the range drawn, Uniform(-3, 3) gives -3 + 6 * 0.5 = 0.
float Rng::Uniform(float low, float high) {
    return low + (high - low) * static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
}

// Int(2, 6) takes the remainder by 5, which is 0 to 4, and adds 2. high must not be below low: at
// low - 1 the divisor would be 0.
int Rng::Int(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }

float R(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 100.0) / 100.0); }

bool Plan::Place(MapProp prop, bool checkOverlap) {
    const MapTerrain& t = map.terrain;
    // Half the diagonal of the footprint covers the prop at any yaw. A house of 10 by 8 m gets
    // about 6.4 m and so stays 12.4 m from the map's edge.
    const float radius = 0.5f * std::hypot(prop.size.x, prop.size.z);
    const float x = prop.position.x, z = prop.position.z;
    if (x < t.MinX() + 6 + radius || x > t.MaxX() - 6 - radius || z < t.MinZ() + 6 + radius || z > t.MaxZ() - 6 - radius)
        return false;
    // Tested even when checkOverlap is false, so fences and walls respect the reserved ground too.
    // Spawn blocks carry a margin of 8 m, other rectangles the default of 1 m.
    for (const Rect& r : keepClear)
        if (r.Contains(x, z, radius + r.margin)) return false;
    // The wider gap applies when the new prop is a tree, whatever stands there already, so the
    // order of placing matters: a rock may come closer to a tree than a tree to a rock.
    if (checkOverlap)
        for (const MapProp& other : map.props)
            if (other.Distance(x, z) < radius + (prop.kind == MapPropKind::Tree ? 4.5f : 1.5f)) return false;
    // The height is read here once, so the terrain must be finished before the first prop is
    // placed.
    prop.position = {R(x), R(Ground(x, z)), R(z)};
    // Brings small negative angles into range: -4 becomes 356, and 364 becomes 4.
    prop.yaw = R(std::fmod(prop.yaw + 360.0f, 360.0f));
    prop.size = {R(prop.size.x), R(prop.size.y), R(prop.size.z)};
    map.props.push_back(prop);
    return true;
}

// Needs sizeX and sizeZ to be set. Areas and blocks are replaced, while keepClear is only added
// to.
void LayOutAreas(Plan& plan) {
    const float hx = plan.map.terrain.sizeX / 2, hz = plan.map.terrain.sizeZ / 2;
    struct Box { int type; float cx, cz, ex, ez; };
    // On a 480 m map the first area reaches 220 m each way from the centre. The second has its
    // centre at z = 115 and an extent of 105, so it covers z = 10 to 220, and the third mirrors
    // it.
    const Box boxes[3] = {{0, 0, 0, hx - 20, hz - 20},
                          {1, 0, (10 + hz - 20) / 2, hx - 20, (hz - 30) / 2},
                          {2, 0, -(10 + hz - 20) / 2, hx - 20, (hz - 30) / 2}};
    plan.map.areas.clear();
    plan.blocks.clear();
    for (const Box& b : boxes) {
        MapArea area;
        area.areaType = b.type;
        area.centerX = R(b.cx);
        area.centerZ = R(b.cz);
        area.extentX = R(b.ex);
        area.extentZ = R(b.ez);
        plan.map.areas.push_back(area);
        // Side 1 (list 1) in the west facing east, side 2 in the east facing west. List 3 and
        // the additional list: in the whole-map area on the north and south flanks; in a band
        // side by side on its outer edge, so the middle of the map stays free for the scenery.
        const float depth = std::min(b.ez - 6, 70.0f);
        // In the first area of a 480 m map the west block runs from x = -214 to -158 with its
        // anchor at -180, and the east block mirrors it.
        std::vector<SpawnBlock> blocks = {
            {1, {b.cx - b.ex + 6, b.cz - depth, b.cx - b.ex + 62, b.cz + depth}, b.cx - b.ex + 40, b.cz, 90},
            {2, {b.cx + b.ex - 62, b.cz - depth, b.cx + b.ex - 6, b.cz + depth}, b.cx + b.ex - 40, b.cz, 270},
        };
        const float north0 = b.cz + b.ez - 46, north1 = b.cz + b.ez - 6, south0 = b.cz - b.ez + 6, south1 = b.cz - b.ez + 46;
        if (b.type == 0) {
            blocks.push_back({3, {b.cx - 45, north0, b.cx + 45, north1}, b.cx, north1 - 16, 180});
            blocks.push_back({0, {b.cx - 45, south0, b.cx + 45, south1}, b.cx, south0 + 16, 0});
        } else {
            // The outer edge is the north one for the band north of the centre and the south one
            // for the other; the tanks face inwards from it.
            const bool north = b.cz > 0;
            const float z0 = north ? north0 : south0, z1 = north ? north1 : south1;
            const float anchorZ = north ? north1 - 16 : south0 + 16, yaw = north ? 180.0f : 0.0f;
            blocks.push_back({3, {b.cx - 95, z0, b.cx - 5, z1}, b.cx - 50, anchorZ, yaw});
            blocks.push_back({0, {b.cx + 5, z0, b.cx + 95, z1}, b.cx + 50, anchorZ, yaw});
        }
        for (SpawnBlock& s : blocks) {
            // Set before the copy into keepClear, since Place reads the margin from that copy.
            s.rect.margin = PropMargin;
            plan.keepClear.push_back(s.rect);
        }
        // Blocks are added in step with the areas, so PlacePoints can use one index for both.
        plan.blocks.push_back(blocks);
    }
}

bool PlacePoints(Plan& plan, std::string& error) {
    MapData& map = plan.map;
    const MapTerrain& t = map.terrain;
    // Built once for all areas; props or hills added later would be missing from it.
    const NavMesh mesh = NavMesh::Build(BuildStaticGeometry(map), mapcheck::MapNavSettings());
    if (!mesh.IsValid()) {
        error = "navigation mesh: " + mesh.Error();
        return false;
    }
    auto overMesh = [&](float x, float z) {
        NavVec3 on;
        // Compares only x and z, as the mesh surface may differ a little in height from the
        // terrain.
        return mesh.NearestPoint(On(t, x, z), on) && std::hypot(on.x - x, on.z - z) < 0.05f;
    };
    for (size_t a = 0; a < map.areas.size(); ++a) {
        MapArea& area = map.areas[a];
        auto inside = [&](float x, float z, float margin) {
            return std::fabs(x - area.centerX) <= area.extentX - margin && std::fabs(z - area.centerZ) <= area.extentZ - margin;
        };
        // Waypoints: a loop at 60 % of the area, each moved to the nearest good spot; the first
        // must reach across the area, so all lie on its main piece of mesh.
        area.waypoints.clear();
        const float start = plan.rng.Uniform(0, 2 * Pi);
        // The first accepted waypoint. Every later waypoint and spawn point needs a path to it,
        // which keeps the whole area connected.
        NavVec3 hub{};
        for (int k = 0; k < 6; ++k) {
            const float angle = start + k * 2 * Pi / 6;
            const float tx = area.centerX + 0.6f * area.extentX * std::cos(angle);
            const float tz = area.centerZ + 0.6f * area.extentZ * std::sin(angle);
            bool found = false;
            // Searches rings 2 m apart, out to 40 m, in 16 directions, and stops at the first spot
            // that passes. If none does, this waypoint is left out; four of the six are enough.
            for (float radius = 0; radius <= 40 && !found; radius += 2)
                for (int step = 0; step < 16 && !found; ++step) {
                    const float x = R(tx + radius * std::cos(step * Pi / 8)), z = R(tz + radius * std::sin(step * Pi / 8));
                    if (!inside(x, z, 8) || PropDistance(map, x, z) < WaypointClearance ||
                        FootprintSlope(t, x, z) > WaypointSlope || !overMesh(x, z))
                        continue;
                    const NavVec3 p = On(t, x, z);
                    if (area.waypoints.empty()) {
                        // The point opposite through the area's centre: x = 100 in an area centred
                        // on 0 gives -100. It is snapped to the mesh because it may lie inside a
                        // prop.
                        const NavVec3 across = On(t, 2 * area.centerX - x, 2 * area.centerZ - z);
                        NavVec3 snapped;
                        if (!mesh.NearestPoint(across, snapped) || !mesh.FindPath(p, snapped).Ok()) continue;
                        hub = p;
                    } else if (!mesh.FindPath(p, hub).Ok()) {
                        continue;
                    }
                    area.waypoints.push_back({x, R(p.y), z});
                    found = true;
                }
        }
        if (area.waypoints.size() < 4) {
            error = "area " + std::to_string(a) + ": room for only " + std::to_string(area.waypoints.size()) + " waypoints";
            return false;
        }
        // Spawn points: darts thrown into each block (grown when it is too crowded), each keeping
        // its distance from every point of the area placed before.
        std::vector<MapVec3> taken;
        // taken is shared by all lists of an area but starts empty for the next area, so spacing
        // holds only within one area.
        for (const SpawnBlock& block : plan.blocks[a]) {
            std::vector<MapSpawnPoint> list;
            Rect rect = block.rect;
            // Up to four rounds of 3000 darts. Points found so far are kept, and the block grows
            // by 15 m on each side between rounds; the inside test still holds darts within the
            // area.
            for (int round = 0; round < 4 && list.size() < Needed(block.list); ++round) {
                for (int dart = 0; dart < 3000 && list.size() < Needed(block.list); ++dart) {
                    // Rounded before the tests, so the spot that passes is exactly the one stored.
                    const float x = R(plan.rng.Uniform(rect.x0, rect.x1)), z = R(plan.rng.Uniform(rect.z0, rect.z1));
                    if (!inside(x, z, 5)) continue;
                    bool spaced = true;
                    for (const MapVec3& p : taken) spaced = spaced && std::hypot(p.x - x, p.z - z) >= SpawnSpacing;
                    if (!spaced || PropDistance(map, x, z) < SpawnClearance || FootprintSlope(t, x, z) > SpawnSlope ||
                        !overMesh(x, z) || !mesh.FindPath(On(t, x, z), hub).Ok())
                        continue;
                    MapSpawnPoint point;
                    point.position = {x, R(t.Height(x, z)), z};
                    point.yaw = block.yaw;
                    list.push_back(point);
                    taken.push_back(point.position);
                }
                rect = {rect.x0 - 15, rect.z0 - 15, rect.x1 + 15, rect.z1 + 15, rect.margin};
            }
            if (list.size() < Needed(block.list)) {
                error = "area " + std::to_string(a) + " list " + std::to_string(block.list) + ": room for only " +
                        std::to_string(list.size()) + " spawn points";
                return false;
            }
            // The first points (small battles, the player) are the ones nearest the block's anchor.
            std::stable_sort(list.begin(), list.end(), [&](const MapSpawnPoint& p, const MapSpawnPoint& q) {
                return std::hypot(p.position.x - block.anchorX, p.position.z - block.anchorZ) <
                       std::hypot(q.position.x - block.anchorX, q.position.z - block.anchorZ);
            });
            ListOf(area, block.list) = std::move(list);
        }
    }
    return true;
}

} // namespace af::mapgen
