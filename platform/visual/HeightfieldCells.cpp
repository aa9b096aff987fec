#include "platform/visual/HeightfieldCells.h"

#include <algorithm>
#include <cmath>

namespace af {
namespace {

Rgba BandColor(const HeightfieldDesc& desc, float height) {
    if (desc.bands.empty()) return Rgba::Bytes(104, 140, 72);
    for (const auto& band : desc.bands)
        if (height <= band.upTo) return band.color;
    return desc.bands.back().color;
}

CellTriangle Shade(const HeightfieldDesc& desc, const Vec3& a, const Vec3& b, const Vec3& c, std::uint32_t hash) {
    CellTriangle t{a, b, c, Cross(b - a, c - a).Normalized(), {}, false};
    if (t.normal.SquaredLength() == 0) return t;  // degenerate: nothing to light, nothing to see
    t.valid = true;
    float centreHeight = (a.y + b.y + c.y) / 3.0f;
    Rgba color = 1.0f - t.normal.y > desc.steepness ? desc.steepColor : BandColor(desc, centreHeight);
    float noise = static_cast<float>(hash & 0xffff) / 65535.0f * 2.0f - 1.0f;
    t.color = color.Scaled(1.0f + noise * desc.jitter);
    return t;
}

} // namespace

HeightGrid SampleHeightGrid(const HeightfieldDesc& desc) {
    HeightGrid grid;
    grid.sizeX = std::isfinite(desc.sizeX) && desc.sizeX > 0 ? desc.sizeX : 1.0f;
    grid.sizeZ = std::isfinite(desc.sizeZ) && desc.sizeZ > 0 ? desc.sizeZ : 1.0f;
    grid.cells = std::clamp(desc.resolution, 1, 1024);
    HeightfieldDesc d = desc;
    d.sizeX = grid.sizeX;
    d.sizeZ = grid.sizeZ;
    const int n = grid.cells;
    grid.points.resize(static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = -grid.sizeX * 0.5f + grid.sizeX * static_cast<float>(i) / static_cast<float>(n);
            float z = -grid.sizeZ * 0.5f + grid.sizeZ * static_cast<float>(j) / static_cast<float>(n);
            grid.points[static_cast<size_t>(j) * static_cast<size_t>(n + 1) + static_cast<size_t>(i)] = {x, SampleHeight(d, x, z), z};
        }
    return grid;
}

std::array<CellTriangle, 2> ShadeCell(const HeightfieldDesc& desc, const Vec3& p00, const Vec3& p10, const Vec3& p01,
                                      const Vec3& p11, bool evenDiagonal, std::uint32_t hash) {
    // Alternating diagonals keep long slopes from showing one direction of grain.
    const std::uint32_t other = hash >> 16 | hash << 16;
    if (evenDiagonal) return {Shade(desc, p00, p01, p11, hash), Shade(desc, p00, p11, p10, other)};
    return {Shade(desc, p00, p01, p10, hash), Shade(desc, p10, p01, p11, other)};
}

std::uint32_t HashCell(int x, int z) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

void AppendTriangle(std::vector<MeshVertex>& out, const CellTriangle& t) {
    if (!t.valid) return;
    out.push_back({t.a, t.normal, t.color});
    out.push_back({t.b, t.normal, t.color});
    out.push_back({t.c, t.normal, t.color});
}

} // namespace af
