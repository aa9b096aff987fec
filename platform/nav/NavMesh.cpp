/*
 * Turns static geometry into a Detour mesh, from the cache file or by a fresh build, and answers
 * path queries on it. Load checks its input, fills the Impl that the other methods share, and on
 * failure leaves it without a mesh but with the reason. Obstacles take two steps: a thread of
 * their own rebuilds the touched tiles from a copy of the geometry, and the mesh changes only when
 * the caller applies the ticket. A path query snaps both ends to polygons, searches a corridor
 * between them and straightens it into corners. Queries share one Detour query object and so must
 * not overlap with each other or with applying obstacles.
 */
#include "platform/nav/NavMesh.h"

#include "platform/nav/NavBuild.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace af {
namespace {

// A search that uses up these nodes reports DT_OUT_OF_NODES, which FindPath turns into TooLong.
constexpr int MaxSearchNodes = 32768;  // Detour's node pool indexes with 16 bits
// Longest polygon corridor FindPath accepts; a longer one comes back cut short and counts as
// TooLong.
constexpr int MaxPathPolys = 2048;
constexpr int MaxCorners = 512;

// Detour allocates these objects with its own allocator, so they must go back through its free
// functions and not through delete.
struct NavMeshDeleter { void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };

std::string Describe(NavVec3 p) {
    // snprintf cuts off what does not fit, as with coordinates near the float limit, which print
    // 39 digits before the point.
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

bool Finite(NavVec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::string KeyText(std::uint64_t key) {
    // Sixteen hex digits and the terminator. Zero padding keeps file names at one length: key 255
    // gives 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

} // namespace

const char* ToString(NavPathStatus status) {
    switch (status) {
    case NavPathStatus::Complete: return "complete";
    case NavPathStatus::NoMesh: return "no mesh";
    case NavPathStatus::InvalidInput: return "invalid input";
    case NavPathStatus::StartOffMesh: return "start off the mesh";
    case NavPathStatus::EndOffMesh: return "end off the mesh";
    case NavPathStatus::Unreachable: return "unreachable";
    case NavPathStatus::TooLong: return "too long";
    }
    return "unknown";
}

// Returns the first problem found. The ranges are written as a negated "inside" test so that NaN,
// for which every comparison is false, is refused too.
std::string NavSettings::Validate() const {
    if (!(cellSize >= 0.05f && cellSize <= 5.0f)) return "cellSize must be within 0.05..5 m";
    if (!(cellHeight >= 0.05f && cellHeight <= 5.0f)) return "cellHeight must be within 0.05..5 m";
    if (!(agentHeight > 0 && agentRadius >= 0 && agentMaxClimb >= 0)) return "agent sizes must be positive";
    if (!(agentMaxSlope > 0 && agentMaxSlope < 90)) return "agentMaxSlope must be within 0..90 degrees";
    if (!(tileSize >= 16 && tileSize <= 1024)) return "tileSize must be within 16..1024 cells";
    if (!(queryExtents.x > 0 && queryExtents.y > 0 && queryExtents.z > 0)) return "queryExtents must be positive";
    if (!(regionMinSize >= 0 && regionMergeSize >= 0 && edgeMaxLength >= 0 && edgeMaxError >= 0 &&
          detailSampleMaxError >= 0))
        return "region and edge settings must not be negative";
    return {};
}

struct NavMesh::Impl {
    NavSettings settings;
    std::string error;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    // Holds a plain pointer to the mesh; declared after it, so it is destroyed first.
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    dtQueryFilter filter;
    // Sum over the tiles now in the mesh: Create counts it up from zero, SwapIn takes off a
    // replaced tile and adds the new one.
    int polygons = 0;
    NavQueryListener* listener = nullptr;
    // What the mesh was made from, for the tiles built again when an obstacle is added: each
    // obstacle gets a copy with it added, shared with the thread that builds its tiles.
    std::shared_ptr<const NavGeometry> geometry;
    // Stays as Load made it, so rebuilt tiles land on the same coordinates and within the same
    // polygon limit as the first ones.
    nav::TileGrid grid;
    struct Rebuilt {
        bool ok = false;
        std::vector<nav::TileBlob> tiles;
        std::string error;
    };
    struct Queued {
        std::uint64_t ticket;
        std::future<Rebuilt> tiles;
    };
    // Tickets rise from front to back. The futures come from std::async, so destroying this queue
    // waits for builds still running.
    std::deque<Queued> queued;
    // Raised before use, so the first ticket is 1 and 0 stays free to mean refused.
    std::uint64_t lastTicket = 0;

    // The tiles of one obstacle into the mesh; every one is checked before any old one goes, so
    // a refusal leaves the mesh whole.
    bool SwapIn(const std::vector<nav::TileBlob>& tiles) {
        // A polygon's index has polyBits bits in a Detour reference: with 10 bits a tile may hold
        // 1024 polygons.
        const int maxPolys = 1 << grid.polyBits;
        for (const nav::TileBlob& t : tiles)
            if (!t.data.empty() && reinterpret_cast<const dtMeshHeader*>(t.data.data())->polyCount > maxPolys) return false;
        for (const nav::TileBlob& t : tiles) {
            // The old tile has to go first, since addTile refuses a place that is taken. Its
            // polygons are subtracted before the removal because removeTile clears the header.
            if (const dtTileRef old = mesh->getTileRefAt(t.x, t.z, 0)) {
                if (const dtMeshTile* tile = mesh->getTileByRef(old); tile && tile->header) polygons -= tile->header->polyCount;
                mesh->removeTile(old, nullptr, nullptr);
            }
            // Nothing walkable is left in this tile: the old one is gone and its place stays
            // empty.
            if (t.data.empty()) continue;
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
            if (!data) return false;
            std::memcpy(data, t.data.data(), t.data.size());
            // With DT_TILE_FREE_DATA the mesh takes over the buffer and later frees it with
            // dtFree, which is why it comes from dtAlloc. When addTile fails the buffer is still
            // ours to free.
            if (dtStatusFailed(mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                return false;
            }
            polygons += reinterpret_cast<const dtMeshHeader*>(t.data.data())->polyCount;
        }
        return true;
    }

    // Makes the Detour mesh from finished tiles; the tiles' bytes are copied.
    bool Create(const nav::TileGrid& grid, const std::vector<nav::TileBlob>& tiles) {
        // Both are made anew, so Load can call this again with built tiles after Detour refused
        // the cached ones.
        mesh.reset(dtAllocNavMesh());
        query.reset(dtAllocNavMeshQuery());
        dtNavMeshParams params{};
        std::memcpy(params.orig, grid.origin, sizeof params.orig);
        params.tileWidth = grid.tileWorldSize;
        params.tileHeight = grid.tileWorldSize;
        // Powers of two because Detour packs tile and polygon index into bit fields of one
        // reference.
        params.maxTiles = 1 << grid.tileBits;
        params.maxPolys = 1 << grid.polyBits;
        if (!mesh || !query || dtStatusFailed(mesh->init(&params))) {
            error = "Detour could not initialise the mesh";
            return false;
        }
        polygons = 0;
        for (const nav::TileBlob& t : tiles) {
            const auto* header = reinterpret_cast<const dtMeshHeader*>(t.data.data());
            if (header->polyCount > params.maxPolys) {
                error = "a tile has more polygons than the tile grid can address";
                return false;
            }
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
            std::memcpy(data, t.data.data(), t.data.size());
            if (dtStatusFailed(mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                error = "Detour refused a tile";
                return false;
            }
            polygons += header->polyCount;
        }
        if (dtStatusFailed(query->init(mesh.get(), MaxSearchNodes))) {
            error = "Detour could not initialise the query";
            return false;
        }
        return true;
    }

    // Keeps the reason for Error() and drops the query before the mesh it points to. IsValid() is
    // false from then on.
    void Fail(std::string why) {
        error = std::move(why);
        query.reset();
        mesh.reset();
    }
};

NavMesh::NavMesh() : impl(std::make_unique<Impl>()) { impl->error = "not built"; }
NavMesh::~NavMesh() = default;
// A moved-from mesh has no Impl, and even IsValid() reads through it, so it may only be assigned
// to or destroyed.
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

std::uint64_t NavMesh::Key(const NavGeometry& geometry, const NavSettings& settings) {
    return nav::Hash(geometry, settings);
}

NavMesh NavMesh::Build(const NavGeometry& geometry, const NavSettings& settings, NavLoadReport* report) {
    // The empty directory leaves cachePath empty in Load, which skips both the read and the write.
    return Load(geometry, settings, NavCacheOptions{"", ""}, report);
}

NavMesh NavMesh::Load(const NavGeometry& geometry, const NavSettings& settings, const NavCacheOptions& cache,
                      NavLoadReport* report) {
    const auto started = std::chrono::steady_clock::now();
    NavLoadReport local;
    NavLoadReport& r = report != nullptr ? *report : local;
    // A report the caller uses again starts from defaults, so nothing from an earlier load remains
    // in it.
    r = NavLoadReport{};
    NavMesh result;
    Impl& m = *result.impl;
    m.settings = settings;
    // Every return goes through here, so failed loads report their time as well. The polygon count
    // is read before result is moved out.
    auto finish = [&] {
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        r.polygons = m.polygons;
        return std::move(result);
    };
    if (std::string bad = settings.Validate(); !bad.empty()) {
        m.Fail("bad settings: " + bad);
        return finish();
    }
    if (std::string bad = nav::CheckGeometry(geometry); !bad.empty()) {
        m.Fail("bad geometry: " + bad);
        return finish();
    }
    const nav::TileGrid grid = nav::MakeTileGrid(geometry, settings);
    m.geometry = std::make_shared<const NavGeometry>(geometry);
    m.grid = grid;
    const std::uint64_t key = nav::Hash(geometry, settings);
    std::vector<nav::TileBlob> tiles;
    if (!cache.directory.empty()) {
        r.cachePath = cache.directory + "/" + cache.name + "-" + KeyText(key) + ".afnav";
        if (nav::ReadCache(r.cachePath, key, grid, tiles, r.cacheNote)) {
            if (m.Create(grid, tiles)) {
                r.fromCache = true;
                r.tiles = static_cast<int>(tiles.size());
                m.error.clear();
                return finish();
            }
            r.cacheNote = "cache file rejected by Detour: " + m.error;
        }
        // A missing file is the normal first run and not worth a note; damaged or stale files keep
        // theirs.
        if (r.cacheNote == "no cache file") r.cacheNote.clear();
    }
    std::string error;
    if (!nav::BuildTiles(geometry, settings, grid, tiles, error)) {
        m.Fail("build failed: " + error);
        return finish();
    }
    if (tiles.empty()) {
        m.Fail("build failed: the geometry has no walkable surface");
        return finish();
    }
    if (!m.Create(grid, tiles)) {
        m.Fail("build failed: " + m.error);
        return finish();
    }
    // Removes the "not built" text set by the constructor.
    m.error.clear();
    r.tiles = static_cast<int>(tiles.size());
    if (!r.cachePath.empty()) {
        std::string note;
        r.cacheWritten = nav::WriteCache(r.cachePath, key, grid, tiles, note);
        // Keeps the reason the old file was refused in front, as in "cache file truncated; could
        // not write ...".
        if (!r.cacheWritten) r.cacheNote += (r.cacheNote.empty() ? "" : "; ") + note;
    }
    return finish();
}

// Builds on all obstacles queued before, applied or not: ticket 2's tiles already contain obstacle
// 1. Applying in ticket order therefore never loses an earlier box where two footprints share a
// tile.
std::uint64_t NavMesh::QueueObstacle(const NavBox& box) {
    Impl& m = *impl;
    if (!IsValid() || !m.geometry) return 0;
    NavGeometry one;
    one.obstacles.push_back(box);
    // The obstacle alone is checked (CheckGeometry also wants triangles, which it has none of).
    one.vertices = {0, 0, 0};
    one.indices = {0, 0, 0};
    if (!nav::CheckGeometry(one).empty()) return 0;
    // Copied and not changed in place, because threads of earlier tickets may still be reading the
    // previous geometry.
    auto next = std::make_shared<NavGeometry>(*m.geometry);
    next->obstacles.push_back(box);
    m.geometry = next;
    float range[4];
    nav::FootprintRange(box, range);
    std::shared_ptr<const NavGeometry> geometry = m.geometry;
    // The lambda holds its own copies of the settings, grid and range and a share of the geometry,
    // so the thread never touches Impl. launch::async rules out deferring the work until get().
    m.queued.push_back({++m.lastTicket, std::async(std::launch::async, [geometry, settings = m.settings, grid = m.grid,
                                                                        minX = range[0], maxX = range[1], minZ = range[2],
                                                                        maxZ = range[3]] {
                            Impl::Rebuilt out;
                            out.ok = nav::RebuildTilesTouching(*geometry, settings, grid, minX, maxX, minZ, maxZ, out.tiles,
                                                               out.error);
                            return out;
                        })});
    return m.lastTicket;
}

// With tickets 1, 2 and 3 queued, a call with 2 applies 1 and 2 and leaves 3 waiting. A ticket
// that was applied before or never given out returns false, though older ones in the queue still
// go in.
bool NavMesh::ApplyObstaclesThrough(std::uint64_t ticket) {
    Impl& m = *impl;
    bool own = false;
    while (!m.queued.empty() && m.queued.front().ticket <= ticket) {
        const std::uint64_t t = m.queued.front().ticket;
        // Blocks until this obstacle's thread is done.
        Impl::Rebuilt rebuilt = m.queued.front().tiles.get();
        m.queued.pop_front();
        const bool in = rebuilt.ok && IsValid() && m.SwapIn(rebuilt.tiles);
        if (t == ticket) own = in;
    }
    return own;
}

bool NavMesh::AddObstacle(const NavBox& box) {
    const std::uint64_t ticket = QueueObstacle(box);
    // Goes through the same queue, so obstacles still waiting from earlier calls are applied
    // first.
    return ticket != 0 && ApplyObstaclesThrough(ticket);
}

bool NavMesh::IsValid() const { return impl->mesh != nullptr; }
const std::string& NavMesh::Error() const { return impl->error; }
const NavSettings& NavMesh::Settings() const { return impl->settings; }

bool NavMesh::NearestPoint(NavVec3 p, NavVec3& onMesh) const {
    if (!IsValid() || !Finite(p)) return false;
    const float extents[3] = {impl->settings.queryExtents.x, impl->settings.queryExtents.y, impl->settings.queryExtents.z};
    dtPolyRef ref = 0;
    float nearest[3];
    const float center[3] = {p.x, p.y, p.z};
    // Finding nothing is not an error for Detour: the call succeeds and leaves the reference at 0,
    // so both are tested.
    if (dtStatusFailed(impl->query->findNearestPoly(center, extents, &impl->filter, &ref, nearest)) || ref == 0)
        return false;
    onMesh = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// Can be const because constness ends at the impl pointer. The listener must stay alive until it
// is replaced or set to null.
void NavMesh::SetListener(NavQueryListener* listener) const { impl->listener = listener; }

const dtNavMesh* NavMesh::DetourMesh() const { return IsValid() ? impl->mesh.get() : nullptr; }

NavPath NavMesh::FindPath(NavVec3 start, NavVec3 end) const { return FindPath(start, end, impl->settings.queryExtents); }

// The normal query comes first, and only an end off the mesh leads to a second, wider one; the
// listener then hears of both.
NavPath NavMesh::FindPathNear(NavVec3 start, NavVec3 end, float reach) const {
    NavPath path = FindPath(start, end);
    // Written so that a NaN reach also keeps the first result.
    if (!(reach > 0) ||
        (path.status != NavPathStatus::StartOffMesh && path.status != NavPathStatus::EndOffMesh))
        return path;
    const NavVec3 e = impl->settings.queryExtents;
    // Widens only x and z: with extents of 2, 4, 2 and a reach of 6 the search box is 6, 4, 6. The
    // height stays, so the wider search does not reach further up or down.
    path = FindPath(start, end, {std::max(e.x, reach), e.y, std::max(e.z, reach)});
    // From a start off the mesh the way leads first to the mesh's nearest point.
    if (path.Ok() && std::hypot(path.corners[0].x - start.x, path.corners[0].z - start.z) > e.x)
        path.corners.insert(path.corners.begin(), start);
    return path;
}

NavPath NavMesh::FindPath(NavVec3 start, NavVec3 end, NavVec3 e) const {
    if (impl->listener) impl->listener->PathQueried(start, end);
    NavPath path;
    // Clears the corners so that a failed path never carries any.
    auto fail = [&](NavPathStatus status, std::string reason) {
        path.status = status;
        path.reason = std::move(reason);
        path.corners.clear();
        return path;
    };
    if (!IsValid()) return fail(NavPathStatus::NoMesh, "no navigation mesh: " + impl->error);
    if (!Finite(start) || !Finite(end)) return fail(NavPathStatus::InvalidInput, "a coordinate is not finite");
    dtNavMeshQuery& q = *impl->query;
    const float extents[3] = {e.x, e.y, e.z};
    const float startIn[3] = {start.x, start.y, start.z};
    const float endIn[3] = {end.x, end.y, end.z};
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    // The status is not needed, since startRef stays 0 when no polygon is found. startPt is set
    // only when there is one, hence the test before its use.
    q.findNearestPoly(startIn, extents, &impl->filter, &startRef, startPt);
    if (startRef == 0)
        return fail(NavPathStatus::StartOffMesh, "the start " + Describe(start) + " is not within " + Describe(e) +
                                                     " of walkable ground");
    q.findNearestPoly(endIn, extents, &impl->filter, &endRef, endPt);
    if (endRef == 0)
        return fail(NavPathStatus::EndOffMesh, "the end " + Describe(end) + " is not within " + Describe(e) +
                                                   " of walkable ground");
    dtPolyRef polys[MaxPathPolys];
    int polyCount = 0;
    const dtStatus status = q.findPath(startRef, endRef, startPt, endPt, &impl->filter, polys, &polyCount, MaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0)
        return fail(NavPathStatus::Unreachable, "Detour found no path");
    // Detour counts a partial path as success and ends it at the polygon nearest the goal, so the
    // last polygon shows whether the end was reached. The detail bits then tell a spent budget
    // from ground that does not connect.
    if (polys[polyCount - 1] != endRef) {
        if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || dtStatusDetail(status, DT_OUT_OF_NODES))
            return fail(NavPathStatus::TooLong, "the search ran out of its budget before reaching the end");
        return fail(NavPathStatus::Unreachable, "the end " + Describe(end) + " cannot be reached from the start " +
                                                    Describe(start));
    }
    float corners[MaxCorners * 3];
    int cornerCount = 0;
    // Pulls the corridor of polygons tight into the points where the path turns, with the snapped
    // start and end as its ends.
    if (dtStatusFailed(q.findStraightPath(startPt, endPt, polys, polyCount, corners, nullptr, nullptr, &cornerCount,
                                          MaxCorners)) ||
        cornerCount == 0)
        return fail(NavPathStatus::Unreachable, "Detour could not straighten the path");
    path.corners.reserve(cornerCount);
    // Detour packs the corners as x, y, z in a row: corner 2 is at indexes 6, 7 and 8.
    for (int i = 0; i < cornerCount; ++i) path.corners.push_back({corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]});
    path.status = NavPathStatus::Complete;
    return path;
}

} // namespace af
