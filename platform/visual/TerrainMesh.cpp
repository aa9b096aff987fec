#include "platform/visual/TerrainMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/visual/HeightfieldCells.h"

namespace af {
namespace {

constexpr int EdgeCount = 4;

// The grid lines a level keeps between `from` and `to`: every `stride`-th, and always the last,
// so a chunk whose side is not a whole number of coarse cells still ends where its neighbour
// begins.
std::vector<int> Samples(int from, int to, int stride) {
    std::vector<int> out;
    for (int i = from; i < to; i += stride) out.push_back(i);
    out.push_back(to);
    return out;
}

// Which of a cell's two triangles (ShadeCell's order) lies along one of its edges.
int EdgeTriangle(TerrainEdge edge, bool evenDiagonal) {
    switch (edge) {
    case TerrainEdge::MinX: return 0;
    case TerrainEdge::MaxX: return 1;
    case TerrainEdge::MinZ: return evenDiagonal ? 1 : 0;
    case TerrainEdge::MaxZ: return evenDiagonal ? 0 : 1;
    }
    return 0;
}

// Height of a cell's two triangles over the point (u, v) in 0..1 across it.
float CellHeight(float h00, float h10, float h01, float h11, float u, float v, bool evenDiagonal) {
    if (evenDiagonal) {
        if (v >= u) return h00 + (h11 - h01) * u + (h01 - h00) * v;
        return h00 + (h10 - h00) * u + (h11 - h10) * v;
    }
    if (u + v <= 1) return h00 + (h10 - h00) * u + (h01 - h00) * v;
    return h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v);
}

// Where a fine grid line falls among a level's samples: the cell index and the share across it.
void Locate(const std::vector<int>& samples, int line, int& cell, float& share) {
    const int from = samples.front(), cells = static_cast<int>(samples.size()) - 1;
    const int stride = cells > 1 ? samples[1] - samples[0] : samples.back() - from;
    cell = std::min((line - from) / std::max(stride, 1), cells - 1);
    const int span = samples[static_cast<size_t>(cell) + 1] - samples[static_cast<size_t>(cell)];
    share = span > 0 ? static_cast<float>(line - samples[static_cast<size_t>(cell)]) / static_cast<float>(span) : 0.0f;
}

class ChunkBuilder {
public:
    ChunkBuilder(const HeightfieldDesc& desc, const HeightGrid& grid, TerrainMesh& mesh)
        : desc(desc), grid(grid), mesh(mesh) {}

    void Build(TerrainChunk& chunk) {
        x0 = chunk.column * mesh.chunkCells;
        z0 = chunk.row * mesh.chunkCells;
        x1 = std::min(x0 + mesh.chunkCells, grid.cells);
        z1 = std::min(z0 + mesh.chunkCells, grid.cells);
        inner = {chunk.column > 0, chunk.column + 1 < mesh.columns, chunk.row > 0, chunk.row + 1 < mesh.rows};

        std::vector<std::array<float, EdgeCount>> edgeErrors;
        for (int stride = 1; stride <= mesh.chunkCells; stride *= 2) {
            TerrainLevel level;
            std::array<float, EdgeCount> edges{};
            level.error = Error(stride, edges);
            if (!chunk.levels.empty()) level.error = std::max(level.error, chunk.levels.back().error);
            level.cellSize = std::max(grid.sizeX * static_cast<float>(std::min(stride, x1 - x0)),
                                      grid.sizeZ * static_cast<float>(std::min(stride, z1 - z0))) /
                             static_cast<float>(grid.cells);
            chunk.levels.push_back(level);
            edgeErrors.push_back(edges);
        }
        // One depth per edge, from the edge alone, so both chunks along it hang the same skirt:
        // two levels' edges there differ by at most the sum of their errors, and a little more
        // covers the hairline a vertex lying on its neighbour's edge can leave when rasterised.
        std::array<float, EdgeCount> depth{};
        const float margin = 0.05f * std::min(grid.sizeX, grid.sizeZ) / static_cast<float>(grid.cells);
        for (int e = 0; e < EdgeCount; ++e) {
            float worst = 0;
            for (const auto& errors : edgeErrors) worst = std::max(worst, errors[static_cast<size_t>(e)]);
            depth[static_cast<size_t>(e)] = 2 * worst + margin;
        }

        lo = hi = grid.At(x0, z0);
        for (size_t l = 0; l < chunk.levels.size(); ++l) Triangulate(1 << l, depth, chunk.levels[l]);
        chunk.boundsMin = lo;
        chunk.boundsMax = hi;
    }

private:
    float H(int i, int j) const { return grid.At(i, j).y; }

    // The largest height difference between this level's surface and the full grid at a grid
    // point of the chunk; `edges` gets the same along each of the four edges.
    float Error(int stride, std::array<float, EdgeCount>& edges) const {
        edges = {};
        if (stride == 1) return 0;  // the full grid itself
        const std::vector<int> xs = Samples(x0, x1, stride), zs = Samples(z0, z1, stride);
        float worst = 0;
        for (int j = z0; j <= z1; ++j)
            for (int i = x0; i <= x1; ++i) {
                int a = 0, b = 0;
                float u = 0, v = 0;
                Locate(xs, i, a, u);
                Locate(zs, j, b, v);
                const int ia = xs[static_cast<size_t>(a)], ib = xs[static_cast<size_t>(a) + 1];
                const int ja = zs[static_cast<size_t>(b)], jb = zs[static_cast<size_t>(b) + 1];
                const bool even = (x0 / stride + a + z0 / stride + b) % 2 == 0;
                const float h = CellHeight(H(ia, ja), H(ib, ja), H(ia, jb), H(ib, jb), u, v, even);
                const float off = std::fabs(h - H(i, j));
                worst = std::max(worst, off);
                if (i == x0) edges[0] = std::max(edges[0], off);
                if (i == x1) edges[1] = std::max(edges[1], off);
                if (j == z0) edges[2] = std::max(edges[2], off);
                if (j == z1) edges[3] = std::max(edges[3], off);
            }
        return worst;
    }

    void Triangulate(int stride, const std::array<float, EdgeCount>& depth, TerrainLevel& level) {
        const std::vector<int> xs = Samples(x0, x1, stride), zs = Samples(z0, z1, stride);
        const int columns = static_cast<int>(xs.size()) - 1, rows = static_cast<int>(zs.size()) - 1;
        // Each cell's pair, kept for the skirts along the chunk's edges.
        std::vector<std::array<CellTriangle, 2>> cells;
        std::vector<bool> evens;
        level.body.first = static_cast<std::uint32_t>(mesh.vertices.size());
        for (int b = 0; b < rows; ++b)
            for (int a = 0; a < columns; ++a) {
                const int ia = xs[static_cast<size_t>(a)], ib = xs[static_cast<size_t>(a) + 1];
                const int ja = zs[static_cast<size_t>(b)], jb = zs[static_cast<size_t>(b) + 1];
                // Global coarse cell numbers: the diagonals alternate across chunk borders too.
                const bool even = (x0 / stride + a + z0 / stride + b) % 2 == 0;
                auto pair = ShadeCell(desc, grid, ia, ja, ib, jb, even, HashCell(ia, ja));
                for (const CellTriangle& t : pair) {
                    AppendTriangle(mesh.vertices, t);
                    if (t.valid) Grow(t.a), Grow(t.b), Grow(t.c);
                }
                cells.push_back(pair);
                evens.push_back(even);
            }
        level.body.count = static_cast<std::uint32_t>(mesh.vertices.size()) - level.body.first;

        auto cellAt = [&](int a, int b) { return static_cast<size_t>(b) * static_cast<size_t>(columns) + static_cast<size_t>(a); };
        for (int e = 0; e < EdgeCount; ++e) {
            const auto edge = static_cast<TerrainEdge>(e);
            TerrainRange& range = level.skirts[static_cast<size_t>(e)];
            range.first = static_cast<std::uint32_t>(mesh.vertices.size());
            if (!inner[static_cast<size_t>(e)]) continue;
            const bool alongX = edge == TerrainEdge::MinZ || edge == TerrainEdge::MaxZ;
            const int segments = alongX ? columns : rows;
            for (int k = 0; k < segments; ++k) {
                int a = 0, b = 0;
                size_t top0 = 0, top1 = 0;
                if (alongX) {
                    a = k;
                    b = edge == TerrainEdge::MinZ ? 0 : rows - 1;
                    const int j = edge == TerrainEdge::MinZ ? z0 : z1;
                    top0 = grid.Index(xs[static_cast<size_t>(k)], j);
                    top1 = grid.Index(xs[static_cast<size_t>(k) + 1], j);
                } else {
                    a = edge == TerrainEdge::MinX ? 0 : columns - 1;
                    b = k;
                    const int i = edge == TerrainEdge::MinX ? x0 : x1;
                    top0 = grid.Index(i, zs[static_cast<size_t>(k)]);
                    top1 = grid.Index(i, zs[static_cast<size_t>(k) + 1]);
                }
                const CellTriangle& above = cells[cellAt(a, b)][static_cast<size_t>(EdgeTriangle(edge, evens[cellAt(a, b)]))];
                if (!above.valid) continue;
                Skirt(top0, top1, depth[static_cast<size_t>(e)], above);
            }
            range.count = static_cast<std::uint32_t>(mesh.vertices.size()) - range.first;
        }
    }

    // A strip from the edge between grid points a and b straight down, lit and coloured as the
    // triangle above (smooth ground: as the edge's own corners, all the way down). It is seen
    // from either side, so it is drawn without back-face culling.
    void Skirt(size_t ia, size_t ib, float depth, const CellTriangle& above) {
        const Vec3 down{0, depth, 0};
        const Vec3 a = grid.points[ia], b = grid.points[ib];
        const Vec3 a1 = a - down, b1 = b - down;
        Grow(a1), Grow(b1);
        const bool smooth = grid.Smooth();
        const MeshVertex ta{a, smooth ? grid.normals[ia] : above.normal, smooth ? grid.colors[ia] : above.color};
        const MeshVertex tb{b, smooth ? grid.normals[ib] : above.normal, smooth ? grid.colors[ib] : above.color};
        for (const MeshVertex& v : {ta, tb, MeshVertex{b1, tb.normal, tb.color}, ta, MeshVertex{b1, tb.normal, tb.color},
                                    MeshVertex{a1, ta.normal, ta.color}})
            mesh.vertices.push_back(v);
    }

    void Grow(const Vec3& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }

    const HeightfieldDesc& desc;
    const HeightGrid& grid;
    TerrainMesh& mesh;
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    std::array<bool, EdgeCount> inner{};
    Vec3 lo, hi;
};

} // namespace

const TerrainChunk* TerrainMesh::Neighbour(const TerrainChunk& chunk, TerrainEdge edge) const {
    int column = chunk.column, row = chunk.row;
    switch (edge) {
    case TerrainEdge::MinX: --column; break;
    case TerrainEdge::MaxX: ++column; break;
    case TerrainEdge::MinZ: --row; break;
    case TerrainEdge::MaxZ: ++row; break;
    }
    if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
    return &chunks[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
}

size_t TerrainMesh::TriangleCount(int level) const {
    size_t vertices = 0;
    for (const TerrainChunk& c : chunks)
        if (level >= 0 && static_cast<size_t>(level) < c.levels.size()) vertices += c.levels[static_cast<size_t>(level)].body.count;
    return vertices / 3;
}

std::shared_ptr<TerrainMesh> BuildTerrainMesh(const HeightfieldDesc& desc, int chunkCells) {
    auto mesh = std::make_shared<TerrainMesh>();
    int cells = 2;
    while (cells * 2 <= std::clamp(chunkCells, 2, 128)) cells *= 2;
    const HeightGrid grid = SampleHeightGrid(desc);
    mesh->chunkCells = cells;
    mesh->columns = mesh->rows = (grid.cells + cells - 1) / cells;
    // Level 0 alone is as big as the full mesh; the coarser ones and the skirts add a little
    // over half as much again.
    mesh->vertices.reserve(static_cast<size_t>(grid.cells) * static_cast<size_t>(grid.cells) * 10);
    ChunkBuilder builder(desc, grid, *mesh);
    for (int row = 0; row < mesh->rows; ++row)
        for (int column = 0; column < mesh->columns; ++column) {
            TerrainChunk chunk;
            chunk.column = column;
            chunk.row = row;
            builder.Build(chunk);
            mesh->chunks.push_back(std::move(chunk));
        }
    return mesh;
}

int ChooseTerrainLevel(const TerrainChunk& chunk, float distance, float pixelsPerUnit, const TerrainDetail& detail) {
    if (!(distance > 0) || !(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return 0;
    int chosen = 0;
    for (size_t l = 1; l < chunk.levels.size(); ++l) {
        const TerrainLevel& level = chunk.levels[l];
        if (!(level.cellSize * pixelsPerUnit <= detail.facetPixels * distance)) break;
        if (!(level.error * pixelsPerUnit <= detail.errorPixels * distance)) break;
        chosen = static_cast<int>(l);
    }
    return chosen;
}

float DistanceToChunk(const TerrainChunk& chunk, const Vec3& p) {
    const float dx = std::max({chunk.boundsMin.x - p.x, 0.0f, p.x - chunk.boundsMax.x});
    const float dy = std::max({chunk.boundsMin.y - p.y, 0.0f, p.y - chunk.boundsMax.y});
    const float dz = std::max({chunk.boundsMin.z - p.z, 0.0f, p.z - chunk.boundsMax.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace af
