#pragma once
// The content check of a battle map: the placement rules of docs/maps.md that need geometry
// (spacing, slope, clearance, spread) and the paths on the navigation mesh. mapgen runs it on
// what it writes; tests/maps runs it on every shipped map. Each check returns one line per
// broken rule, empty when the map keeps it.
#include "game/scenes/MapData.h"
#include "platform/nav/NavMesh.h"

#include <string>
#include <vector>

namespace af::mapcheck {

// Any two spawn points of one area (all four lists) at least limits.minPointSpacing apart.
std::vector<std::string> CheckSpacing(const MapData& map, const MapLimits& limits = {});
// The ground within limits.footprintRadius of every spawn point is flatter than maxPointSlope.
std::vector<std::string> CheckSlope(const MapData& map, const MapLimits& limits = {});
// Spawn points keep propClearance, waypoints waypointClearance, from every prop's footprint.
std::vector<std::string> CheckClearance(const MapData& map, const MapLimits& limits = {});
// An area's waypoints span at least half its width and half its depth.
std::vector<std::string> CheckWaypointSpread(const MapData& map);
// Every waypoint lies on the mesh, and a path leads from every spawn point of an area to every
// waypoint of that area.
std::vector<std::string> CheckReachability(const MapData& map, const NavMesh& mesh);

// The settings of the map's navigation mesh (a tank-sized agent).
NavSettings MapNavSettings();

} // namespace af::mapcheck
