#pragma once
// The ground as the renderer draws it: a heightfield cut into square chunks, each built at
// several levels of detail. Level 0 is the full grid, cut and coloured exactly as
// BuildHeightfieldMesh does it; each level above has half as many cells along each side, sampled
// from the same grid points. The renderer culls chunks against the view and gives each the
// coarsest level whose cells and whose error against the full grid still look small on screen
// (ChooseTerrainLevel).
//
// Two neighbours at different levels meet along edges that are not the same polyline, which
// would leave slivers of sky showing through. Every chunk therefore also carries, per level and
// per inner edge, a skirt: a vertical strip hanging from its edge deep enough to reach below any
// other level's edge there, shaded like the triangle above it, drawn (without back-face culling:
// it is seen from both sides) only while the neighbour is at another level. Window-free;
// MeshVisual builds it when the renderer first asks for it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/visual/MeshData.h"

namespace af {

enum class TerrainEdge { MinX, MaxX, MinZ, MaxZ };

struct TerrainRange {
    std::uint32_t first = 0;  // index into TerrainMesh::vertices
    std::uint32_t count = 0;  // vertices, three per triangle
};

struct TerrainLevel {
    TerrainRange body;
    std::array<TerrainRange, 4> skirts;  // by TerrainEdge; empty along the heightfield's own border. One
                                         // face: draw them without back-face culling
    float cellSize = 0;  // the longer side of its cells, in the heightfield's units
    // The largest height difference from the full grid at any of its grid points; never less than
    // the finer levels' (so a coarser level is never chosen where a finer one would not be).
    float error = 0;
};

struct TerrainChunk {
    int column = 0;  // along X
    int row = 0;     // along Z
    Vec3 boundsMin;  // the body at every level and the skirts, in the heightfield's space
    Vec3 boundsMax;
    std::vector<TerrainLevel> levels;  // [0] is the full grid
};

struct TerrainMesh {
    int columns = 0;
    int rows = 0;
    int chunkCells = 0;  // cells along a chunk's side at level 0 (the last chunks may have fewer)
    std::vector<TerrainChunk> chunks;  // row by row
    std::vector<MeshVertex> vertices;

    // Null along the heightfield's border.
    const TerrainChunk* Neighbour(const TerrainChunk& chunk, TerrainEdge edge) const;
    size_t TriangleCount(int level) const;  // level 0 is the full grid's count
};

// `chunkCells` is rounded down to a power of two in 2..128.
std::shared_ptr<TerrainMesh> BuildTerrainMesh(const HeightfieldDesc& desc, int chunkCells = 16);

// How fine the ground is drawn, in pixels on screen.
struct TerrainDetail {
    float facetPixels = 24;  // a cell may look this big before a finer level is needed
    float errorPixels = 1;   // the shape may be off by this much
};

// The level for a chunk whose nearest point is `distance` from the eye (in the heightfield's
// units), when a unit one unit in front of the eye covers `pixelsPerUnit` pixels.
int ChooseTerrainLevel(const TerrainChunk& chunk, float distance, float pixelsPerUnit, const TerrainDetail& detail);

// 0 inside the chunk's bounds.
float DistanceToChunk(const TerrainChunk& chunk, const Vec3& point);

} // namespace af
