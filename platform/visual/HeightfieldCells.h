#pragma once
// How a heightfield becomes triangles: the grid of corner points sampled from its height
// function, and each cell cut in two along alternating diagonals and coloured by height band,
// rock on steep slopes and a little brightness jitter per triangle — or, for smooth ground,
// with each corner's own normal and colour, worked out once per grid point. The single-mesh heightfield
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
    // Smooth ground only: each corner's normal and colour, in the same order.
    std::vector<Vec3> normals;
    std::vector<Rgba> colors;

    size_t Index(int i, int j) const { return static_cast<size_t>(j) * static_cast<size_t>(cells + 1) + static_cast<size_t>(i); }
    const Vec3& At(int i, int j) const { return points[Index(i, j)]; }
    bool Smooth() const { return !normals.empty(); }
};

// The sizes made positive and finite and the resolution clamped, as BuildHeightfieldMesh does.
HeightGrid SampleHeightGrid(const HeightfieldDesc& desc);

struct CellTriangle {
    Vec3 a, b, c;  // counter-clockwise seen from above
    Vec3 normal;   // of the face
    Rgba color;    // of the face
    bool valid = false;  // false for a degenerate triangle, which is left out
    // Per corner (a, b, c): the face's own for faceted ground, the grid's for smooth ground.
    std::array<Vec3, 3> normals;
    std::array<Rgba, 3> colors;
};

// The two triangles of the cell whose corners are the grid points (i0, j0) (least x and z),
// (i1, j0), (i0, j1) and (i1, j1). `evenDiagonal` cuts it from the first to the last, else
// across; `hash` picks the jitter. Of the pair, [0] holds the cell's -X edge and [1] its +X
// edge; the -Z and +Z edges depend on the cut.
std::array<CellTriangle, 2> ShadeCell(const HeightfieldDesc& desc, const HeightGrid& grid, int i0, int j0, int i1, int j1,
                                      bool evenDiagonal, std::uint32_t hash);

// Scrambles a cell's grid position into the bits the jitter is taken from.
std::uint32_t HashCell(int x, int z);

void AppendTriangle(std::vector<MeshVertex>& out, const CellTriangle& t);

} // namespace af
