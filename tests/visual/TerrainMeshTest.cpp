// The chunked ground: its full level is the heightfield mesh itself, every level covers the
// ground without holes, the skirts close the seams between any two levels, and the level choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/TerrainMesh.h"

namespace {

using af::TerrainEdge;
using af::Vec3;

// Rolling hills and a ridge: every level differs from the full grid somewhere.
af::HeightfieldDesc Hills(int resolution) {
    af::HeightfieldDesc d;
    d.sizeX = 120;
    d.sizeZ = 90;
    d.resolution = resolution;
    d.height = [](float x, float z) {
        return 4 * std::sin(x * 0.11f) * std::cos(z * 0.07f) + 6 * std::exp(-(x - 20) * (x - 20) / 60.0f);
    };
    d.bands = {{0, af::Rgba::Bytes(90, 110, 60)}, {1000, af::Rgba::Bytes(150, 140, 100)}};
    return d;
}

using Corner = std::tuple<float, float, float, float, float, float>;  // position, colour rgb

Corner Key(const af::MeshVertex& v) { return {v.position.x, v.position.y, v.position.z, v.color.r, v.color.g, v.color.b}; }

std::vector<std::vector<Corner>> Triangles(const std::vector<af::MeshVertex>& vertices, const af::TerrainRange& range) {
    std::vector<std::vector<Corner>> out;
    for (std::uint32_t i = range.first; i < range.first + range.count; i += 3)
        out.push_back({Key(vertices[i]), Key(vertices[i + 1]), Key(vertices[i + 2])});
    return out;
}

// The height of a level's surface over (x, z), found from its triangles alone.
std::optional<float> SurfaceHeight(const af::TerrainMesh& mesh, const af::TerrainRange& range, float x, float z) {
    for (std::uint32_t i = range.first; i < range.first + range.count; i += 3) {
        const Vec3 &a = mesh.vertices[i].position, &b = mesh.vertices[i + 1].position, &c = mesh.vertices[i + 2].position;
        const float det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(det) < 1e-9f) continue;
        const float u = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
        const float v = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
        if (u < -1e-4f || v < -1e-4f || u + v > 1 + 1e-4f) continue;
        return a.y + u * (b.y - a.y) + v * (c.y - a.y);
    }
    return std::nullopt;
}

// The lowest point a skirt reaches straight below (x, z) on its edge, from its triangles.
std::optional<float> SkirtBottom(const af::TerrainMesh& mesh, const af::TerrainRange& range, float x, float z, bool alongX) {
    std::optional<float> lowest;
    for (std::uint32_t i = range.first; i < range.first + range.count; i += 3)
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = mesh.vertices[i + static_cast<std::uint32_t>(k)].position;
            const Vec3& q = mesh.vertices[i + static_cast<std::uint32_t>((k + 1) % 3)].position;
            // The skirt's bottom runs along the edge between two of its lowest corners.
            const float from = alongX ? p.x : p.z, to = alongX ? q.x : q.z, at = alongX ? x : z;
            if (std::fabs(from - to) < 1e-6f || at < std::min(from, to) - 1e-4f || at > std::max(from, to) + 1e-4f) continue;
            const float t = (at - from) / (to - from);
            const float y = p.y + t * (q.y - p.y);
            if (!lowest || y < *lowest) lowest = y;
        }
    return lowest;
}

float Area(const std::vector<af::MeshVertex>& vertices, const af::TerrainRange& range) {
    float area = 0;
    for (std::uint32_t i = range.first; i < range.first + range.count; i += 3) {
        const Vec3 &a = vertices[i].position, &b = vertices[i + 1].position, &c = vertices[i + 2].position;
        area += 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
    }
    return area;
}

TEST(TerrainMesh, ItsFullLevelIsTheHeightfieldMeshItself) {
    // 37 cells in chunks of 8: the last column and row of chunks are 5 cells wide.
    const af::HeightfieldDesc d = Hills(37);
    auto terrain = af::BuildTerrainMesh(d, 8);
    auto whole = af::BuildHeightfieldMesh(d);
    EXPECT_EQ(terrain->columns, 5);
    EXPECT_EQ(terrain->rows, 5);
    EXPECT_EQ(terrain->chunks[0].levels.size(), 4u);  // 8, 4, 2 and 1 cells across

    std::multiset<std::vector<Corner>> expected, drawn;
    for (const auto& t : Triangles(whole->vertices, {0, static_cast<std::uint32_t>(whole->vertices.size())})) expected.insert(t);
    for (const af::TerrainChunk& c : terrain->chunks)
        for (const auto& t : Triangles(terrain->vertices, c.levels[0].body)) drawn.insert(t);
    EXPECT_EQ(terrain->TriangleCount(0), whole->TriangleCount());
    EXPECT_TRUE(drawn == expected) << "level 0 must be the same triangles with the same colours";
}

TEST(TerrainMesh, EveryLevelCoversTheWholeGroundOnceAndFaceUp) {
    const af::HeightfieldDesc d = Hills(37);
    auto terrain = af::BuildTerrainMesh(d, 8);
    for (size_t level = 0; level < 4; ++level) {
        float area = 0;
        for (const af::TerrainChunk& c : terrain->chunks) {
            area += Area(terrain->vertices, c.levels[level].body);
            for (std::uint32_t i = c.levels[level].body.first; i < c.levels[level].body.first + c.levels[level].body.count; ++i)
                ASSERT_GT(terrain->vertices[i].normal.y, 0.0f) << "level " << level;
        }
        EXPECT_NEAR(area, 120.0f * 90.0f, 0.5f) << "level " << level;
    }
    // Each level has a quarter of the finer one's triangles, but for the narrow last chunks.
    EXPECT_EQ(terrain->TriangleCount(0), 37u * 37u * 2u);
    EXPECT_EQ(terrain->TriangleCount(1), 19u * 19u * 2u);  // 4 + 4 + 4 + 4 + 3 coarse cells a side
    EXPECT_EQ(terrain->TriangleCount(3), 25u * 2u);
    const af::TerrainChunk& corner = terrain->chunks.back();
    EXPECT_FLOAT_EQ(corner.levels[0].cellSize, 120.0f / 37.0f);
    EXPECT_FLOAT_EQ(corner.levels[3].cellSize, 5 * 120.0f / 37.0f);  // only 5 cells wide
    for (const af::TerrainChunk& c : terrain->chunks) {
        EXPECT_FLOAT_EQ(c.levels[0].error, 0.0f);
        for (size_t l = 1; l < c.levels.size(); ++l) EXPECT_GE(c.levels[l].error, c.levels[l - 1].error);
    }
}

TEST(TerrainMesh, SkirtsCloseTheSeamBetweenAnyTwoLevels) {
    const af::HeightfieldDesc d = Hills(32);
    auto terrain = af::BuildTerrainMesh(d, 8);
    ASSERT_GT(terrain->chunks[5].levels[3].error, 0.5f) << "the hills must make the levels differ";
    const float cell = 120.0f / 32.0f, cellZ = 90.0f / 32.0f;
    int checked = 0;
    for (const af::TerrainChunk& a : terrain->chunks)
        for (TerrainEdge edge : {TerrainEdge::MaxX, TerrainEdge::MaxZ}) {
            const af::TerrainChunk* b = terrain->Neighbour(a, edge);
            if (!b) {
                for (const af::TerrainLevel& level : a.levels)
                    EXPECT_EQ(level.skirts[static_cast<size_t>(edge)].count, 0u) << "no skirt along the border";
                continue;
            }
            const TerrainEdge back = edge == TerrainEdge::MaxX ? TerrainEdge::MinX : TerrainEdge::MinZ;
            const bool alongX = edge == TerrainEdge::MaxZ;
            for (size_t la = 0; la < a.levels.size(); ++la)
                for (size_t lb = 0; lb < b->levels.size(); ++lb)
                    for (int k = 0; k <= 8; ++k) {
                        // Every grid point along the shared edge.
                        const float x = alongX ? -60 + cell * static_cast<float>(a.column * 8 + k) : -60 + cell * static_cast<float>(a.column * 8 + 8);
                        const float z = alongX ? -45 + cellZ * static_cast<float>(a.row * 8 + 8) : -45 + cellZ * static_cast<float>(a.row * 8 + k);
                        auto ha = SurfaceHeight(*terrain, a.levels[la].body, x, z);
                        auto hb = SurfaceHeight(*terrain, b->levels[lb].body, x, z);
                        ASSERT_TRUE(ha && hb);
                        auto skirtA = SkirtBottom(*terrain, a.levels[la].skirts[static_cast<size_t>(edge)], x, z, alongX);
                        auto skirtB = SkirtBottom(*terrain, b->levels[lb].skirts[static_cast<size_t>(back)], x, z, alongX);
                        ASSERT_TRUE(skirtA && skirtB);
                        // The higher edge's skirt reaches below the lower edge: no gap to see through.
                        const float reach = *ha > *hb ? *skirtA : *skirtB;
                        EXPECT_LT(reach, std::min(*ha, *hb)) << "levels " << la << "/" << lb << " at " << x << "," << z;
                        ++checked;
                    }
        }
    EXPECT_GT(checked, 1000);
}

TEST(TerrainMesh, SkirtsHangStraightDownAndShadeLikeTheGroundAbove) {
    af::HeightfieldDesc d = Hills(16);
    auto terrain = af::BuildTerrainMesh(d, 8);
    const af::TerrainChunk& c = terrain->chunks[0];
    const af::TerrainRange& skirt = c.levels[1].skirts[static_cast<size_t>(TerrainEdge::MaxX)];
    ASSERT_EQ(skirt.count, 4u * 6u);  // 4 segments at level 1, two triangles each
    const float edge = -60 + 120.0f / 16 * 8;
    for (std::uint32_t i = skirt.first; i < skirt.first + skirt.count; ++i) {
        EXPECT_FLOAT_EQ(terrain->vertices[i].position.x, edge) << "in the plane of the chunk's edge";
        EXPECT_GT(terrain->vertices[i].normal.y, 0.0f) << "lit as the ground, not as a wall";
    }
    // Each segment wears the colour and normal of the level's triangle that has its top edge.
    const af::TerrainRange& body = c.levels[1].body;
    for (std::uint32_t i = skirt.first; i < skirt.first + skirt.count; i += 6) {
        const Vec3 &a = terrain->vertices[i].position, &b = terrain->vertices[i + 1].position;
        int owners = 0;
        for (std::uint32_t t = body.first; t < body.first + body.count; t += 3) {
            int shared = 0;
            for (std::uint32_t k = 0; k < 3; ++k) shared += terrain->vertices[t + k].position == a || terrain->vertices[t + k].position == b;
            if (shared < 2) continue;
            ++owners;
            EXPECT_EQ(terrain->vertices[t].color, terrain->vertices[i].color);
            EXPECT_EQ(terrain->vertices[t].normal, terrain->vertices[i].normal);
        }
        EXPECT_EQ(owners, 1);
    }
}

// Smooth ground: a corner of the grid looks the same in every triangle that meets there and at
// every level and skirt that reaches it (so neither facets nor seams show), its normal is the
// surface's, and its colour varies across the ground.
TEST(TerrainMesh, SmoothGroundGivesEachCornerOneNormalAndOneColourEverywhere) {
    af::HeightfieldDesc d = Hills(32);
    d.smooth = true;
    auto terrain = af::BuildTerrainMesh(d, 8);
    std::map<std::tuple<float, float, float>, std::pair<Vec3, af::Rgba>> corners;
    size_t seen = 0;
    for (const af::MeshVertex& v : terrain->vertices) {
        auto key = std::make_tuple(v.position.x, v.position.y, v.position.z);
        auto [it, fresh] = corners.try_emplace(key, v.normal, v.color);
        if (fresh) continue;
        ++seen;
        ASSERT_EQ(it->second.first, v.normal) << "at " << v.position.x << "," << v.position.z;
        ASSERT_EQ(it->second.second, v.color);
    }
    EXPECT_GT(seen, terrain->vertices.size() / 2) << "corners are shared";

    // On a plane rising 0.5 m per metre along +X the normal is (-0.5, 1, 0), normalised; bands
    // blend instead of stepping, and the patches make neighbouring corners differ.
    af::HeightfieldDesc plane;
    plane.sizeX = plane.sizeZ = 200;
    plane.resolution = 40;
    plane.smooth = true;
    plane.height = [](float x, float) { return 0.5f * x; };
    plane.steepness = 1;  // no rock
    plane.bands = {{0, af::Rgba{0, 1, 0}}, {1000, af::Rgba{1, 0, 0}}};
    auto mesh = af::BuildHeightfieldMesh(plane);
    const Vec3 expected = Vec3{-0.5f, 1, 0}.Normalized();
    float reddest = 0, greenest = 0;
    std::set<float> greens;
    for (const af::MeshVertex& v : mesh->vertices) {
        if (std::fabs(v.position.x) < 95) {
            EXPECT_NEAR(v.normal.x, expected.x, 1e-4f);
            EXPECT_NEAR(v.normal.y, expected.y, 1e-4f);
        }
        if (v.position.x < -10) greenest = std::max(greenest, v.color.g);
        if (v.position.x > 10) reddest = std::max(reddest, v.color.r);
        if (v.position.x < -10) greens.insert(v.color.g);
        // Within the blend (the band's top, 0 m, at x = 0, +-0.75 m of height) both colours mix.
        if (std::fabs(v.position.x) < 0.1f) {
            EXPECT_GT(v.color.r, 0.2f);
            EXPECT_GT(v.color.g, 0.2f);
        }
    }
    EXPECT_GT(greenest, 0.7f);
    EXPECT_GT(reddest, 0.7f);
    EXPECT_GT(greens.size(), 100u) << "the colour varies from corner to corner";
}

TEST(TerrainMesh, ALevelIsChosenByHowBigItsCellsAndErrorLookOnScreen) {
    af::TerrainChunk chunk;
    const float sizes[] = {3, 6, 12, 24, 48}, errors[] = {0, 0.1f, 0.5f, 2, 5};
    for (int l = 0; l < 5; ++l) {
        af::TerrainLevel level;
        level.cellSize = sizes[l];
        level.error = errors[l];
        chunk.levels.push_back(level);
    }
    const af::TerrainDetail detail{24, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float distance, pixelsPerUnit;
        int level;
    } cases[] = {
        {0, 623, 0},      // inside the chunk
        {50, 623, 0},     // 6 m cells would be 75 px
        {160, 623, 1},    // 6 m: 23 px, 0.1 m: 0.4 px
        {200, 623, 1},    // 12 m: 37 px
        {1000, 623, 2},   // 24 m cells fit (15 px) but 2 m of error is 1.2 px
        {5000, 623, 4},
        {5000, 1246, 3},  // twice the pixels (a taller window) keeps finer cells
        {nan, 623, 0},
        {1000, nan, 0},
        {1000, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(af::ChooseTerrainLevel(chunk, c.distance, c.pixelsPerUnit, detail), c.level)
            << "distance " << c.distance << ", " << c.pixelsPerUnit << " px";
}

TEST(TerrainMesh, NeighboursAndDistances) {
    af::HeightfieldDesc flat;
    flat.sizeX = flat.sizeZ = 64;
    flat.resolution = 32;
    auto terrain = af::BuildTerrainMesh(flat, 16);
    ASSERT_EQ(terrain->chunks.size(), 4u);
    const af::TerrainChunk& first = terrain->chunks[0];
    EXPECT_EQ(terrain->Neighbour(first, TerrainEdge::MinX), nullptr);
    EXPECT_EQ(terrain->Neighbour(first, TerrainEdge::MaxX), &terrain->chunks[1]);
    EXPECT_EQ(terrain->Neighbour(first, TerrainEdge::MaxZ), &terrain->chunks[2]);
    for (const af::TerrainLevel& level : first.levels) EXPECT_FLOAT_EQ(level.error, 0.0f);
    EXPECT_FLOAT_EQ(af::DistanceToChunk(first, {-10, 0, -10}), 0.0f);
    EXPECT_NEAR(af::DistanceToChunk(first, {-40, 0, -10}), 8.0f, 1e-4f);
    EXPECT_NEAR(af::DistanceToChunk(first, {-10, 3 + first.boundsMax.y, -10}), 3.0f, 1e-4f);
}

TEST(TerrainMesh, AHeightfieldVisualBuildsItsGroundOnlyWhenAsked) {
    af::Engine engine;
    auto* ground = engine.CreateObject("ground")->AddComponent<af::MeshVisual>();
    EXPECT_EQ(ground->Terrain(), nullptr);
    ground->SetHeightfield(Hills(24));
    EXPECT_TRUE(ground->Mesh()->vertices.empty()) << "drawn from Terrain(), not as one mesh";
    const auto& terrain = ground->Terrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->TriangleCount(0), 24u * 24u * 2u);
    EXPECT_EQ(ground->Terrain().get(), terrain.get()) << "built once";
    ground->SetBox({1, 1, 1});
    EXPECT_EQ(ground->Terrain(), nullptr);
    EXPECT_EQ(ground->Heightfield(), nullptr);
}

} // namespace
