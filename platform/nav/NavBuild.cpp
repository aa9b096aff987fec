/*
 * Turns triangles and box obstacles into Detour tile data by way of Recast. The steps rely on one
 * another: CheckGeometry vets the input that later code indexes without checks, MakeTileGrid fixes
 * the tile layout, and Bucket sorts triangles and boxes by the tiles they may affect. BuildTile
 * then takes one tile from voxels through regions and contours to polygons. BuildTiles runs it for
 * the whole grid on several threads, which share the geometry and buckets read-only and write to
 * separate blobs. RebuildTilesTouching runs it for a few tiles on the calling thread.
 */
#include "platform/nav/NavBuild.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace af::nav {
namespace {

// Detour's standard query filter accepts a polygon only if its flags share a bit with the filter's
// include flags, so a polygon left with flags 0 can't be entered.
constexpr unsigned short WalkableFlag = 1;

// Recast objects must go back through their own rcFree function, not delete. With these deleters
// in unique_ptr, each early return in BuildTile releases what was built so far.
struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

// The Recast configuration of one tile, in voxels.
rcConfig TileConfig(const NavSettings& s, const TileGrid& grid, int tx, int tz) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // The rounding leans towards caution: height and radius go up, climb goes down. With cells
    // 0.25 m high, a 1.9 m agent needs 7.6, so 8 voxels of clearance, while a 0.6 m climb gives
    // 2.4, so 2 voxels or 0.5 m.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give region sizes as the side of a square in cells, but Recast wants areas: a
    // size of 8 becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // Voxels of padding around the tile. Erosion and region building near the edge need to see the
    // neighbouring geometry, or the edges of adjoining tiles would not match. With a radius of 3
    // voxels the border is 6, so a 64-voxel tile is built on a grid 76 wide. ForTilesTouching
    // computes the same border in metres, and the two must be changed together.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Below 0.9 the distance becomes 0, which turns off Recast's sampling of heights for the
    // detail mesh. Otherwise the setting counts in cells and is converted to metres.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    // The box grows by the border on each side in x and z. With an origin at 0, 32 m tiles and a 3
    // m border, tile 1 covers 29 to 67. The height range is the whole grid's, so y is the same for
    // all tiles.
    cfg.bmin[0] = grid.origin[0] + tx * grid.tileWorldSize - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = grid.origin[1];
    cfg.bmin[2] = grid.origin[2] + tz * grid.tileWorldSize - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = grid.origin[0] + (tx + 1) * grid.tileWorldSize + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = grid.boundsMax[1];
    cfg.bmax[2] = grid.origin[2] + (tz + 1) * grid.tileWorldSize + cfg.borderSize * cfg.cs;
    return cfg;
}

// The four footprint corners of a box, xyz each, at its bottom.
void BoxFootprint(const NavBox& box, float out[12]) {
    // The yaw is in degrees and turns the box about the vertical axis. At 90 degrees a local
    // corner (lx, lz) lands at (lz, -lx), so the box's x and z extents change places.
    const float radians = box.yaw * 3.14159265358979f / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The corners run around the outline, not crosswise, because rcMarkConvexPolyArea expects the
    // vertices of a convex polygon in order.
    const float lx[4] = {-box.halfExtents.x, box.halfExtents.x, box.halfExtents.x, -box.halfExtents.x};
    const float lz[4] = {-box.halfExtents.z, -box.halfExtents.z, box.halfExtents.z, box.halfExtents.z};
    for (int i = 0; i < 4; ++i) {
        out[i * 3 + 0] = box.center.x + lx[i] * c + lz[i] * s;
        out[i * 3 + 1] = box.center.y - box.halfExtents.y;
        out[i * 3 + 2] = box.center.z - lx[i] * s + lz[i] * c;
    }
}

// Calls add(tile index) for every tile whose area, border included, the x and z ranges touch.
template <typename Add>
void ForTilesTouching(const NavSettings& s, const TileGrid& grid, float minX, float maxX, float minZ, float maxZ,
                      Add&& add) {
    // Must equal the borderSize of TileConfig times the cell size. If it were smaller, a tile
    // could miss geometry that lies in its border.
    const float border = (std::ceil(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    // Indices are clamped to the grid, and a range wholly outside it leaves the first index above
    // the last, so nothing is added. With 32 m tiles, a 3 m border and an origin at 0, the range
    // 30 to 33 widens to 27 to 36 and touches tiles 0 and 1.
    const int x0 = std::max(0, static_cast<int>(std::floor((minX - border - grid.origin[0]) / grid.tileWorldSize)));
    const int x1 = std::min(grid.tilesX - 1, static_cast<int>(std::floor((maxX + border - grid.origin[0]) / grid.tileWorldSize)));
    const int z0 = std::max(0, static_cast<int>(std::floor((minZ - border - grid.origin[2]) / grid.tileWorldSize)));
    const int z1 = std::min(grid.tilesZ - 1, static_cast<int>(std::floor((maxZ + border - grid.origin[2]) / grid.tileWorldSize)));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) add(z * grid.tilesX + x);
}

// Triangles and boxes touching each tile (with its border), so a tile rasterises only those.
struct TileBuckets {
    // One list per tile, at index z * tilesX + x. The entries are triangle numbers, where triangle
    // t owns indices t * 3 to t * 3 + 2, and below them positions in the obstacles array.
    std::vector<std::vector<int>> triangles;
    std::vector<std::vector<int>> boxes;
};

// Sorts by the x and z bounds of each item, so a long diagonal triangle may be listed for tiles it
// doesn't really cross. That costs time only, because rasterising clips to the tile. An item near
// an edge is listed for several tiles, since their borders overlap.
TileBuckets Bucket(const NavGeometry& g, const NavSettings& s, const TileGrid& grid) {
    TileBuckets b;
    const int count = grid.tilesX * grid.tilesZ;
    b.triangles.resize(count);
    b.boxes.resize(count);
    auto addRange = [&](float minX, float maxX, float minZ, float maxZ, auto&& add) {
        ForTilesTouching(s, grid, minX, maxX, minZ, maxZ, add);
    };
    const int triangleCount = static_cast<int>(g.indices.size() / 3);
    for (int t = 0; t < triangleCount; ++t) {
        float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.vertices[static_cast<size_t>(g.indices[t * 3 + k]) * 3];
            minX = std::min(minX, v[0]); maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]); maxZ = std::max(maxZ, v[2]);
        }
        addRange(minX, maxX, minZ, maxZ, [&](int tile) { b.triangles[tile].push_back(t); });
    }
    for (int i = 0; i < static_cast<int>(g.obstacles.size()); ++i) {
        float range[4];
        FootprintRange(g.obstacles[i], range);
        addRange(range[0], range[1], range[2], range[3], [&](int tile) { b.boxes[tile].push_back(i); });
    }
    return b;
}

// Builds one tile; an empty blob means the tile has no walkable surface.
bool BuildTile(rcContext& ctx, const NavGeometry& g, const NavSettings& s, const TileGrid& grid,
               const std::vector<int>& triangles, const std::vector<int>& boxes, int tx, int tz,
               TileBlob& blob, std::string& error) {
    // The coordinates are set before any return, so even an empty blob tells which tile it stands
    // for.
    blob.x = tx;
    blob.z = tz;
    blob.data.clear();
    // Boxes only take walkable area away, so a tile without triangles is empty whatever boxes it
    // has. This counts as success.
    if (triangles.empty()) return true;
    const rcConfig cfg = TileConfig(s, grid, tx, tz);

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "could not create a heightfield";
        return false;
    }
    std::vector<int> tris;
    tris.reserve(triangles.size() * 3);
    // Only the index list is cut down to this tile. The vertex array is passed whole, so the
    // indices stay valid as they are.
    for (int t : triangles) {
        tris.push_back(g.indices[t * 3]);
        tris.push_back(g.indices[t * 3 + 1]);
        tris.push_back(g.indices[t * 3 + 2]);
    }
    const int nt = static_cast<int>(triangles.size());
    const int nv = static_cast<int>(g.vertices.size() / 3);
    // Areas start at 0, Recast's null area, and the next call marks only triangles within the
    // slope limit. Steeper ones are still rasterised, so they block the agent without being
    // walkable.
    std::vector<unsigned char> areas(triangles.size(), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb)) {
        error = "could not rasterise the triangles";
        return false;
    }
    // The order matters: the first filter makes low steps such as kerbs walkable again and would
    // undo part of the ledge filter if it ran after it. The ledge filter drops spans beside a fall
    // larger than the climb, and the last one drops spans with too little room above.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = "could not build the compact heightfield";
        return false;
    }
    // The compact field has what the later steps need, so the voxels are freed now; several tiles
    // may be building at once, each with its own.
    solid.reset();
    // Obstacles are cut out before the erosion, so the agent radius keeps paths clear of them.
    for (int i : boxes) {
        const NavBox& box = g.obstacles[i];
        float corners[12];
        BoxFootprint(box, corners);
        // Only surfaces between the box's bottom and top lose their walkable area, so ground
        // passing well under or over the box stays usable.
        rcMarkConvexPolyArea(&ctx, corners, 4, box.center.y - box.halfExtents.y,
                             box.center.y + box.halfExtents.y, RC_NULL_AREA, *chf);
    }
    // The calls depend on their order: erosion shrinks the walkable area by the agent's radius,
    // the distance field is measured on what remains, and the regions grow from that field. The
    // first failure skips the rest.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "could not build the regions";
        return false;
    }
    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = "could not build the contours";
        return false;
    }
    // No contours means that nothing walkable survived the filters and erosion. The blob stays
    // empty and the tile counts as built.
    if (cset->nconts == 0) return true;
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = "could not build the polygon mesh";
        return false;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        error = "could not build the detail mesh";
        return false;
    }
    if (pmesh->npolys == 0) return true;
    // Detour stores a tile's vertex indices in 16 bits and refuses this many. Testing here gives
    // an error that names the setting to change.
    if (pmesh->nverts >= 0xffff) {
        error = "a tile has too many vertices; lower tileSize";
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? WalkableFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Agent sizes go to Detour in metres, unlike the voxel counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    // Detour calls the second grid direction y; here it is the z column of the grid.
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "Detour refused the tile data";
        return false;
    }
    // Detour allocated the buffer, so its bytes are copied into the blob and the buffer goes back
    // through dtFree.
    blob.data.assign(data, data + size);
    dtFree(data);
    return true;
}

bool Finite(float v) { return std::isfinite(v); }

} // namespace

void FootprintRange(const NavBox& box, float range[4]) {
    float corners[12];
    BoxFootprint(box, corners);
    // Starting with the ranges inside out lets the first corner set all four values. A box with
    // half extents 2 by 1 at the origin, turned 90 degrees, gives about -1 to 1 in x and -2 to 2
    // in z.
    range[0] = range[2] = 1e30f;
    range[1] = range[3] = -1e30f;
    for (int k = 0; k < 4; ++k) {
        range[0] = std::min(range[0], corners[k * 3]);
        range[1] = std::max(range[1], corners[k * 3]);
        range[2] = std::min(range[2], corners[k * 3 + 2]);
        range[3] = std::max(range[3], corners[k * 3 + 2]);
    }
}

// The geometry must already contain the changed obstacles, and the grid must be the one the other
// tiles were built on, or the new tiles won't fit beside them. On failure, tiles holds just those
// finished before the error.
bool RebuildTilesTouching(const NavGeometry& g, const NavSettings& s, const TileGrid& grid, float minX, float maxX,
                          float minZ, float maxZ, std::vector<TileBlob>& tiles, std::string& error) {
    tiles.clear();
    std::vector<int> touched;
    ForTilesTouching(s, grid, minX, maxX, minZ, maxZ, [&](int tile) { touched.push_back(tile); });
    if (touched.empty()) return true;
    const TileBuckets buckets = Bucket(g, s, grid);
    rcContext ctx(false);
    for (int i : touched) {
        TileBlob blob;
        // Undoes the z * tilesX + x numbering: with 5 tiles in x, index 7 is tile (2, 1).
        if (!BuildTile(ctx, g, s, grid, buckets.triangles[i], buckets.boxes[i], i % grid.tilesX, i / grid.tilesX, blob,
                       error))
            return false;
        tiles.push_back(std::move(blob));
    }
    return true;
}

// Returns the first problem found. The array lengths are tested before the contents, because the
// vertex count used for the index test makes sense only for whole triples.
std::string CheckGeometry(const NavGeometry& g) {
    if (g.vertices.size() % 3 != 0) return "the vertex array is not a multiple of 3 floats";
    if (g.indices.size() % 3 != 0) return "the index array is not a multiple of 3";
    if (g.indices.empty()) return "the geometry has no triangles";
    const long vertexCount = static_cast<long>(g.vertices.size() / 3);
    for (float v : g.vertices)
        if (!Finite(v)) return "a vertex coordinate is not finite";
    for (int i : g.indices)
        if (i < 0 || i >= vertexCount) return "an index is out of range";
    for (const NavBox& b : g.obstacles) {
        // Writing !(x > 0) also rejects NaN, which a test for x <= 0 would let through.
        if (!Finite(b.center.x) || !Finite(b.center.y) || !Finite(b.center.z) || !Finite(b.yaw) ||
            !(b.halfExtents.x > 0) || !(b.halfExtents.y > 0) || !(b.halfExtents.z > 0))
            return "an obstacle box has a non-finite position or a non-positive size";
    }
    return {};
}

TileGrid MakeTileGrid(const NavGeometry& g, const NavSettings& s) {
    TileGrid grid;
    float bmin[3], bmax[3];
    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), bmin, bmax);
    // Boxes widen only the height range. Beyond the triangles in x or z there is no ground to cut
    // from, so they don't enlarge the grid.
    for (const NavBox& b : g.obstacles) {
        bmin[1] = std::min(bmin[1], b.center.y - b.halfExtents.y);
        bmax[1] = std::max(bmax[1], b.center.y + b.halfExtents.y);
    }
    // Headroom above the highest surface so the agent's height fits everywhere.
    bmax[1] += s.agentHeight + s.cellHeight * 2;
    for (int i = 0; i < 3; ++i) {
        grid.origin[i] = bmin[i];
        grid.boundsMax[i] = bmax[i];
    }
    grid.tileWorldSize = s.tileSize * s.cellSize;
    // Rounds up so the last tile covers the remainder: 100 m over 32 m tiles gives 3.125, so 4.
    // The minimum of 1 keeps a grid for geometry with no extent in a direction.
    grid.tilesX = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / grid.tileWorldSize)));
    grid.tilesZ = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / grid.tileWorldSize)));
    const unsigned int tiles = static_cast<unsigned int>(grid.tilesX * grid.tilesZ);
    // Tile and polygon numbers share 22 bits of a Detour reference, which leaves 10 of 32 for the
    // salt, the least dtNavMesh accepts. A grid of 4 by 3 has 12 tiles, rounded up to 16, which
    // takes 4 bits and leaves 18 for polygons.
    grid.tileBits = std::max(1, static_cast<int>(dtIlog2(dtNextPow2(tiles))));
    grid.polyBits = 22 - grid.tileBits;
    return grid;
}

bool BuildTiles(const NavGeometry& g, const NavSettings& s, const TileGrid& grid,
                std::vector<TileBlob>& tiles, std::string& error) {
    const TileBuckets buckets = Bucket(g, s, grid);
    const int count = grid.tilesX * grid.tilesZ;
    // Sized before the threads start and never resized while they run, so each worker can fill its
    // own slot without a lock.
    std::vector<TileBlob> built(count);
    int threads = s.buildThreads > 0 ? s.buildThreads
                                     : std::min(8, static_cast<int>(std::thread::hardware_concurrency()));
    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that 1, and it
    // also avoids having more threads than tiles.
    threads = std::clamp(threads, 1, count);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    auto worker = [&] {
        rcContext ctx(false);
        // The atomic counter hands each index to one worker, so a slow tile doesn't hold up the
        // others. After a failure, workers finish their current tile and take no more.
        for (int i = next++; i < count && !failed; i = next++) {
            std::string tileError;
            if (!BuildTile(ctx, g, s, grid, buckets.triangles[i], buckets.boxes[i], i % grid.tilesX,
                           i / grid.tilesX, built[i], tileError)) {
                std::lock_guard<std::mutex> lock(errorLock);
                // exchange returns the old value, so only the first failure to get here writes the
                // message; the lock covers that write.
                if (!failed.exchange(true))
                    error = "tile (" + std::to_string(i % grid.tilesX) + ", " + std::to_string(i / grid.tilesX) +
                            "): " + tileError;
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    // Joining comes before failed, error and the blobs are read, so no worker can still be writing
    // to them.
    for (std::thread& t : pool) t.join();
    if (failed) return false;
    // Reached only on success, so a failed build leaves the caller's tiles as they were. Empty
    // tiles are left out here, whereas RebuildTilesTouching returns them.
    tiles.clear();
    // Tiles go in index order, whatever thread built them, so the mesh does not depend on timing.
    for (TileBlob& blob : built)
        if (!blob.data.empty()) tiles.push_back(std::move(blob));
    return true;
}

} // namespace af::nav
