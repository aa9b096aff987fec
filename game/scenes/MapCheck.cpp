/*
 * Turns a map's placement rules into readable lines, working only on numbers that are already
 * loaded. SpawnPoints flattens an area's four spawn lists into key and position pairs, so the
 * spawn checks share one loop and name a point by its key path. The geometric checks need just the
 * MapData and its limits, while CheckReachability also needs a mesh built beforehand. The checks
 * share no state and can run in any order.
 */
#include "game/scenes/MapCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace af::mapcheck {
namespace {

// The key has the form areas[0].spawnPoints1[2], the same path ValidateMapData uses, so both kinds
// of message point at the same place in the file.
struct NamedPoint {
    std::string key;
    MapVec3 position;
};

// Merges the lists in a fixed order. That lets CheckSpacing compare points across lists, not just
// within one.
std::vector<NamedPoint> SpawnPoints(const MapArea& area, size_t areaIndex) {
    std::vector<NamedPoint> out;
    const std::string prefix = "areas[" + std::to_string(areaIndex) + "].";
    auto add = [&](const char* name, const std::vector<MapSpawnPoint>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back({prefix + name + "[" + std::to_string(i) + "]", list[i].position});
    };
    add("spawnPoints1", area.spawnPoints1);
    add("spawnPoints2", area.spawnPoints2);
    add("spawnPoints3", area.spawnPoints3);
    add("spawnPointsAdditional", area.spawnPointsAdditional);
    return out;
}

// Three significant digits, not three decimals: 12.345 becomes 12.3.
std::string Fmt(float v) {
    std::ostringstream s;
    s.precision(3);
    s << v;
    return s.str();
}

NavVec3 ToNav(MapVec3 v) { return {v.x, v.y, v.z}; }

} // namespace

// Hands out the default-constructed settings, so a change to the defaults of NavSettings changes
// the result here too.
NavSettings MapNavSettings() { return NavSettings{}; }

std::vector<std::string> CheckSpacing(const MapData& map, const MapLimits& limits) {
    std::vector<std::string> issues;
    for (size_t a = 0; a < map.areas.size(); ++a) {
        const std::vector<NamedPoint> points = SpawnPoints(map.areas[a], a);
        // Starting j after i visits each pair once and never compares a point with itself: 12
        // points give 66 pairs.
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = i + 1; j < points.size(); ++j) {
                // Distance on the ground plane; a height difference does not count as spacing.
                const float d = std::hypot(points[i].position.x - points[j].position.x,
                                           points[i].position.z - points[j].position.z);
                if (d < limits.minPointSpacing)
                    issues.push_back(points[i].key + " and " + points[j].key + " are " + Fmt(d) + " m apart (at least " +
                                     Fmt(limits.minPointSpacing) + ")");
            }
    }
    return issues;
}

std::vector<std::string> CheckSlope(const MapData& map, const MapLimits& limits) {
    std::vector<std::string> issues;
    for (size_t a = 0; a < map.areas.size(); ++a)
        for (const NamedPoint& p : SpawnPoints(map.areas[a], a)) {
            // Starts from the slope at the point itself, then keeps the steepest of that and the
            // eight samples on the circle around it.
            float worst = map.terrain.SlopeDegrees(p.position.x, p.position.z);
            for (int k = 0; k < 8; ++k) {
                // Steps of 45 degrees: k = 2 gives 90 degrees, a sample footprintRadius away along
                // +z.
                const float angle = k * 3.14159265f / 4.0f;
                worst = std::max(worst, map.terrain.SlopeDegrees(p.position.x + limits.footprintRadius * std::cos(angle),
                                                                 p.position.z + limits.footprintRadius * std::sin(angle)));
            }
            // A slope equal to the limit already breaks the rule, unlike spacing and clearance,
            // where a value equal to the limit passes.
            if (worst >= limits.maxPointSlope)
                issues.push_back(p.key + " stands on a " + Fmt(worst) + " degree slope (under " + Fmt(limits.maxPointSlope) + ")");
        }
    return issues;
}

std::vector<std::string> CheckClearance(const MapData& map, const MapLimits& limits) {
    std::vector<std::string> issues;
    auto check = [&](const std::string& key, MapVec3 p, float clearance) {
        for (size_t i = 0; i < map.props.size(); ++i) {
            // Measured to the turned footprint, and 0 inside it. Breakable props count like the
            // others.
            const float d = map.props[i].Distance(p.x, p.z);
            if (d < clearance) {
                issues.push_back(key + " is " + Fmt(d) + " m from props[" + std::to_string(i) + "] (" +
                                 ToString(map.props[i].kind) + "), at least " + Fmt(clearance));
                // Stops at the first prop that is too close, so a point yields at most one line
                // even when it stands among several.
                return;
            }
        }
    };
    for (size_t a = 0; a < map.areas.size(); ++a) {
        for (const NamedPoint& p : SpawnPoints(map.areas[a], a)) check(p.key, p.position, limits.propClearance);
        const std::vector<MapVec3>& w = map.areas[a].waypoints;
        for (size_t i = 0; i < w.size(); ++i)
            check("areas[" + std::to_string(a) + "].waypoints[" + std::to_string(i) + "]", w[i], limits.waypointClearance);
    }
    return issues;
}

std::vector<std::string> CheckWaypointSpread(const MapData& map) {
    std::vector<std::string> issues;
    for (size_t a = 0; a < map.areas.size(); ++a) {
        const MapArea& area = map.areas[a];
        // Without waypoints the start values below would survive and give a meaningless negative
        // span.
        if (area.waypoints.empty()) continue;
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (MapVec3 w : area.waypoints) {
            minX = std::min(minX, w.x);
            maxX = std::max(maxX, w.x);
            minZ = std::min(minZ, w.z);
            maxZ = std::max(maxZ, w.z);
        }
        // The extents are half sizes, so comparing the full span with them asks for half the area.
        // With extentX 100 the area is 200 m wide; waypoints from x = -40 to 50 span 90 m and are
        // reported.
        if (maxX - minX < area.extentX || maxZ - minZ < area.extentZ)
            issues.push_back("areas[" + std::to_string(a) + "].waypoints span " + Fmt(maxX - minX) + " x " +
                             Fmt(maxZ - minZ) + " m, less than half the area (" + Fmt(area.extentX) + " x " +
                             Fmt(area.extentZ) + ")");
    }
    return issues;
}

std::vector<std::string> CheckReachability(const MapData& map, const NavMesh& mesh) {
    std::vector<std::string> issues;
    // Without a mesh each query below would be pointless, so one line with the mesh's own error
    // replaces them all.
    if (!mesh.IsValid()) return {"no navigation mesh: " + mesh.Error()};
    for (size_t a = 0; a < map.areas.size(); ++a) {
        const MapArea& area = map.areas[a];
        const std::string prefix = "areas[" + std::to_string(a) + "].waypoints[";
        for (size_t w = 0; w < area.waypoints.size(); ++w) {
            NavVec3 on;
            // Only success matters here; the point found is not used further.
            if (!mesh.NearestPoint(ToNav(area.waypoints[w]), on))
                issues.push_back(prefix + std::to_string(w) + "] is not on the navigation mesh");
        }
        // Tests each spawn point against each waypoint of the same area: 10 spawn points and 6
        // waypoints make 60 path queries.
        for (const NamedPoint& p : SpawnPoints(area, a))
            for (size_t w = 0; w < area.waypoints.size(); ++w) {
                const NavPath path = mesh.FindPath(ToNav(p.position), ToNav(area.waypoints[w]));
                if (!path.Ok())
                    issues.push_back("no path from " + p.key + " to " + prefix + std::to_string(w) + "]: " + path.reason);
            }
    }
    return issues;
}

} // namespace af::mapcheck
