#pragma once
// How a heightfield becomes triangles: the grid of corner points sampled from its height
// function, and each cell cut in two along alternating diagonals and coloured by height band,
// rock on steep slopes and a little brightness jitter per triangle. The single-mesh heightfield
// (BuildHeightfieldMesh) and every level of the chunked terrain the renderer draws (TerrainMesh)
// cut their cells here, so the ground looks the same whichever builds it.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/visual/MeshData.h"

namespace af {

struct HeightGrid {
    int cells = 1;  // along each side
    float sizeX = 1;
    float sizeZ = 1;
    std::vector<Vec3> points;  // (cells + 1)² corners, rows along +X, one row per step in +Z

    const Vec3& At(int i, int j) const { return points[static_cast<size_t>(j) * static_cast<size_t>(cells + 1) + static_cast<size_t>(i)]; }
};

// The sizes made positive and finite and the resolution clamped, as BuildHeightfieldMesh does.
HeightGrid SampleHeightGrid(const HeightfieldDesc& desc);

struct CellTriangle {
    Vec3 a, b, c;  // counter-clockwise seen from above
    Vec3 normal;
    Rgba color;
    bool valid = false;  // false for a degenerate triangle, which is left out
};

// The two triangles of a cell with corners p00 (least x and z), p10 (+x), p01 (+z) and p11.
// `evenDiagonal` cuts it from p00 to p11, else from p10 to p01; `hash` picks the jitter. Of the
// pair, [0] holds the cell's -X edge and [1] its +X edge; the -Z and +Z edges depend on the cut.
std::array<CellTriangle, 2> ShadeCell(const HeightfieldDesc& desc, const Vec3& p00, const Vec3& p10, const Vec3& p01,
                                      const Vec3& p11, bool evenDiagonal, std::uint32_t hash);

// Scrambles a cell's grid position into the bits the jitter is taken from.
std::uint32_t HashCell(int x, int z);

void AppendTriangle(std::vector<MeshVertex>& out, const CellTriangle& t);

} // namespace af
