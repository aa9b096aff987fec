#pragma once
// Plain value types of the navigation layer: vectors, the static geometry a mesh is built from,
// the build settings and a path. No Recast here, so game data may include this header without
// linking af_nav. y is up; units are metres.
#include <cstdint>
#include <string>
#include <vector>

namespace af {

struct NavVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An obstacle column (a house, a rock): every walkable surface inside its footprint between
// its bottom and its top becomes unwalkable, and the agent radius keeps paths clear of it.
// yaw is in degrees about +y; a local point (x, z) maps to (x cos + z sin, -x sin + z cos),
// so yaw 0 faces +z and positive yaw turns clockwise seen from above.
struct NavBox {
    NavVec3 center;
    NavVec3 halfExtents;
    float yaw = 0.0f;
};

// A triangle soup (xyz per vertex, three indices per triangle) plus obstacle columns.
struct NavGeometry {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::vector<NavBox> obstacles;
};

// Build settings; the defaults fit a tank: 3.5 m radius, 35 degree slopes. Part of the cache key.
// The radius is the half diagonal of a heavy tank's hull (3.1 to 3.8 m), not its half width: a
// tank turns on the spot at its path's corners, and its nose and tail sweep that circle. With
// 2.5 m the corners lay 3 m from a tree's trunk and a tank turning there met the trunk with a
// front corner and pushed on into it.
struct NavSettings {
    float cellSize = 0.5f;          // m, horizontal voxel size
    float cellHeight = 0.2f;        // m, vertical voxel size
    float agentHeight = 3.0f;       // m
    float agentRadius = 3.5f;       // m
    float agentMaxClimb = 0.6f;     // m, ledge a tank rolls over
    float agentMaxSlope = 35.0f;    // degrees
    float regionMinSize = 8.0f;     // cells (side of a square); smaller islands are dropped
    float regionMergeSize = 20.0f;  // cells
    float edgeMaxLength = 12.0f;    // m
    float edgeMaxError = 1.3f;      // cells
    float detailSampleDistance = 6.0f;  // cells
    float detailSampleMaxError = 1.0f;  // cell heights
    int tileSize = 128;             // cells per tile side
    // Path queries look for the mesh this far around a point (half extents, m).
    NavVec3 queryExtents{2.0f, 4.0f, 2.0f};
    // Worker threads for a cold build (0: one per core, at most 8). Does not change the result.
    int buildThreads = 0;

    // Empty when usable, otherwise what is wrong.
    std::string Validate() const;
};

enum class NavPathStatus {
    Complete,      // corners lead from the start to the end
    NoMesh,        // the mesh was never built or failed to build
    InvalidInput,  // a coordinate is not finite
    StartOffMesh,  // no walkable surface within the query extents of the start
    EndOffMesh,    // no walkable surface within the query extents of the end
    Unreachable,   // start and end lie on parts of the mesh that do not connect
    TooLong,       // the search ran out of its polygon budget
};

const char* ToString(NavPathStatus status);

// The result of a path query: on success the corners run from the start (snapped onto the mesh:
// same x and z when the start lies over it) to the end. On failure corners is empty and reason
// says why in words.
struct NavPath {
    NavPathStatus status = NavPathStatus::NoMesh;
    std::vector<NavVec3> corners;
    std::string reason;

    bool Ok() const { return status == NavPathStatus::Complete; }
};

} // namespace af
