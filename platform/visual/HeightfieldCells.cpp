/*
 * Samples a height function into a grid of corner points, then cuts grid cells into coloured
 * triangles. SampleHeightGrid must run first, because ShadeCell only indexes into the finished
 * grid. For smooth ground the grid also carries normals and colours per corner, and their presence
 * decides whether Shade hands out the corner values or the face's own. The irregularity in the
 * colours comes from HashCell, which depends on nothing but its two integers, so the same
 * description gives the same ground on every build.
 */
#include "platform/visual/HeightfieldCells.h"

#include <algorithm>
#include <cmath>

namespace af {
namespace {

// The first band whose top is not below the height wins, so the bands must be in ascending order.
// With tops at 2 and 5, a height of 2 takes the first band and 7 falls through to the last.
Rgba BandColor(const HeightfieldDesc& desc, float height) {
    if (desc.bands.empty()) return Rgba::Bytes(104, 140, 72);
    for (const auto& band : desc.bands)
        if (height <= band.upTo) return band.color;
    return desc.bands.back().color;
}

float Smoothstep(float from, float to, float x) {
    // An empty or reversed interval becomes a hard step, which avoids dividing by zero when the
    // blend width is 0.
    if (!(to > from)) return x < from ? 0.0f : 1.0f;
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}


// The bands' colour at a height, each band fading into the next over `blend` metres about its top.
Rgba BlendedBand(const HeightfieldDesc& desc, float height) {
    if (desc.bands.empty()) return BandColor(desc, height);
    const float half = std::max(desc.bandBlend, 0.0f) / 2;
    for (size_t k = 0; k + 1 < desc.bands.size(); ++k) {
        const float top = desc.bands[k].upTo;
        // Below top - half the mix is still the pure lower colour, so this one test also serves
        // the band's interior. With a top of 10 and a blend of 1.5 the fade runs from 9.25 to
        // 10.75 and is an even mix at 10.
        if (height <= top + half)
            return Mix(desc.bands[k].color, desc.bands[k + 1].color, Smoothstep(top - half, top + half, height));
    }
    return desc.bands.back().color;
}

// -1..1, smooth, about one swing per unit: value noise on the grid of whole numbers.
float ValueNoise(float x, float z) {
    // floor, not a plain cast, keeps the fraction in 0..1 for negative positions: -0.25 lies in
    // cell -1 at 0.75, where a cast would give cell 0.
    const float fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    auto at = [](int i, int j) { return static_cast<float>(HashCell(i, j) & 0xffff) / 65535.0f * 2 - 1; };
    // The eased weights have zero slope at whole numbers, so neighbouring noise cells meet without
    // a visible crease.
    const float u = Smoothstep(0, 1, x - fx), v = Smoothstep(0, 1, z - fz);
    const float bottom = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * u;
    const float top = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * u;
    return bottom + (top - bottom) * v;
}

// A grid corner's colour for smooth ground.
Rgba CornerColor(const HeightfieldDesc& desc, const Vec3& p, const Vec3& normal, std::uint32_t hash) {
    Rgba c = BlendedBand(desc, p.y);
    const float steep = 1.0f - normal.y;
    // Rock fades in over a window 0.16 wide: at the default steepness of 0.35 it starts at 0.27
    // and is complete at 0.43.
    c = Mix(c, desc.steepColor, Smoothstep(desc.steepness - 0.08f, desc.steepness + 0.08f, steep));
    // Two octaves: broad patches and, within them, tufts a quarter their size.
    const float size = std::max(desc.patchSize, 1.0f);
    const float broad = ValueNoise(p.x / size + 0.37f, p.z / size + 0.71f);
    const float tufts = ValueNoise(p.x * 3.7f / size + 5.1f, p.z * 3.7f / size + 2.3f);
    const float patch = std::clamp(broad + 0.45f * tufts, -1.0f, 1.0f);
    // Negative patches clamp to 0, so only the positive ones turn dry. At the default patchiness
    // of 0.22 a patch of 0.5 gives 0.44, and a patch of 1 gives 0.88, cut to 0.75.
    const float dry = std::clamp(patch * desc.patchiness * 4, 0.0f, 0.75f);  // toward straw
    c = Mix(c, Rgba{c.r * 1.28f, c.g * 1.08f, c.b * 0.62f, c.a}, dry);
    const float fine = static_cast<float>(hash & 0xffff) / 65535.0f * 2.0f - 1.0f;
    return c.Scaled(1.0f + patch * desc.patchiness * 0.6f + fine * desc.jitter * 1.5f);
}

CellTriangle Shade(const HeightfieldDesc& desc, const HeightGrid& grid, size_t ia, size_t ib, size_t ic,
                   std::uint32_t hash) {
    const Vec3 &a = grid.points[ia], &b = grid.points[ib], &c = grid.points[ic];
    // The corner order sets the side the normal points to, so callers must pass corners
    // counter-clockwise seen from above.
    CellTriangle t{a, b, c, Cross(b - a, c - a).Normalized(), {}, false, {}, {}};
    if (t.normal.SquaredLength() == 0) return t;  // degenerate: nothing to light, nothing to see
    t.valid = true;
    float centreHeight = (a.y + b.y + c.y) / 3.0f;
    // The slope measure is 0 on the flat and 1 on a vertical face; the default limit of 0.35 is
    // passed at about 49 degrees.
    Rgba color = 1.0f - t.normal.y > desc.steepness ? desc.steepColor : BandColor(desc, centreHeight);
    float noise = static_cast<float>(hash & 0xffff) / 65535.0f * 2.0f - 1.0f;
    t.color = color.Scaled(1.0f + noise * desc.jitter);
    if (grid.Smooth()) {
        t.normals = {grid.normals[ia], grid.normals[ib], grid.normals[ic]};
        t.colors = {grid.colors[ia], grid.colors[ib], grid.colors[ic]};
    } else {
        t.normals = {t.normal, t.normal, t.normal};
        t.colors = {t.color, t.color, t.color};
    }
    return t;
}

} // namespace

HeightGrid SampleHeightGrid(const HeightfieldDesc& desc) {
    HeightGrid grid;
    grid.sizeX = std::isfinite(desc.sizeX) && desc.sizeX > 0 ? desc.sizeX : 1.0f;
    grid.sizeZ = std::isfinite(desc.sizeZ) && desc.sizeZ > 0 ? desc.sizeZ : 1.0f;
    grid.cells = std::clamp(desc.resolution, 1, 1024);
    // SampleHeight clamps positions to the sizes in the description it is given, so it needs the
    // repaired sizes; a raw size of 0 would pull every sample to the centre.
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
    if (!desc.smooth) return grid;
    // The surface's normal at each corner from its neighbours (one-sided at the border), and
    // the corner's colour from its height, slope and place.
    grid.normals.resize(grid.points.size());
    grid.colors.resize(grid.points.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const Vec3& west = grid.At(std::max(i - 1, 0), j);
            const Vec3& east = grid.At(std::min(i + 1, n), j);
            const Vec3& south = grid.At(i, std::max(j - 1, 0));
            const Vec3& north = grid.At(i, std::min(j + 1, n));
            // Dividing by the real distance between the neighbours suits both cases: two cells
            // apart inside the grid, one at the border.
            const float dx = std::max(east.x - west.x, 1e-6f), dz = std::max(north.z - south.z, 1e-6f);
            const Vec3 normal = Vec3{-(east.y - west.y) / dx, 1, -(north.y - south.y) / dz}.Normalized();
            const size_t k = grid.Index(i, j);
            grid.normals[k] = normal;
            // The offsets give the corner jitter other hash inputs than the cell or noise point
            // with the same indices.
            grid.colors[k] = CornerColor(desc, grid.points[k], normal, HashCell(i + 7919, j + 104729));
        }
    return grid;
}

std::array<CellTriangle, 2> ShadeCell(const HeightfieldDesc& desc, const HeightGrid& grid, int i0, int j0, int i1, int j1,
                                      bool evenDiagonal, std::uint32_t hash) {
    // Alternating diagonals keep long slopes from showing one direction of grain.
    const std::uint32_t other = hash >> 16 | hash << 16;
    const size_t p00 = grid.Index(i0, j0), p10 = grid.Index(i1, j0), p01 = grid.Index(i0, j1), p11 = grid.Index(i1, j1);
    // Shade reads the low 16 bits of its hash, so swapping the halves gives the second triangle
    // its own jitter: 0x12345678 yields 0x5678 and then 0x1234.
    if (evenDiagonal) return {Shade(desc, grid, p00, p01, p11, hash), Shade(desc, grid, p00, p11, p10, other)};
    return {Shade(desc, grid, p00, p01, p10, hash), Shade(desc, grid, p10, p01, p11, other)};
}

std::uint32_t HashCell(int x, int z) {
    // Unsigned arithmetic makes negative coordinates and overflow wrap in a defined way. Cell (0,
    // 0) hashes to 0, the darkest jitter.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

void AppendTriangle(std::vector<MeshVertex>& out, const CellTriangle& t) {
    if (!t.valid) return;
    out.push_back({t.a, t.normals[0], t.colors[0]});
    out.push_back({t.b, t.normals[1], t.colors[1]});
    out.push_back({t.c, t.normals[2], t.colors[2]});
}

} // namespace af
