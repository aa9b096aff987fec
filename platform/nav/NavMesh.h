#pragma once
// A navigation mesh of one map, built with Recast from the map's static geometry when the map
// loads, cached on disk, and queried with Detour. Owned by whoever owns the loaded map (the
// engine's scene); queries are main-thread only (one Detour query object is reused).
#include "platform/nav/NavTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class dtNavMesh;

namespace af {

// Where a built mesh is kept between runs. An empty directory means no cache.
struct NavCacheOptions {
    std::string directory;
    std::string name = "navmesh";  // file prefix, e.g. the map key
};

// What Load did, for logs, tests and benchmarks.
struct NavLoadReport {
    bool fromCache = false;
    bool cacheWritten = false;
    std::string cachePath;
    std::string cacheNote;  // why a cache file was not used or not written; empty when fine
    double seconds = 0.0;   // wall time of the whole Load
    int tiles = 0;
    int polygons = 0;
};

// Told of every path query a mesh answers: a benchmark records a battle's queries to ask the
// same ones of the bare library. Not owned by the mesh.
class NavQueryListener {
public:
    virtual ~NavQueryListener() = default;
    virtual void PathQueried(NavVec3 start, NavVec3 end) = 0;
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Reads <directory>/<name>-<key>.afnav when it holds exactly this build; otherwise builds
    // and writes that file. A bad, truncated or stale file is ignored and replaced.
    static NavMesh Load(const NavGeometry& geometry, const NavSettings& settings,
                        const NavCacheOptions& cache, NavLoadReport* report = nullptr);
    // Builds without touching any cache.
    static NavMesh Build(const NavGeometry& geometry, const NavSettings& settings,
                         NavLoadReport* report = nullptr);

    // The cache key: a hash of the geometry, the settings and the builder's format version.
    static std::uint64_t Key(const NavGeometry& geometry, const NavSettings& settings);

    bool IsValid() const;
    const std::string& Error() const;  // why the mesh is not valid
    const NavSettings& Settings() const;

    // Makes the box's footprint unwalkable, as if it had been in the geometry: the tiles it
    // touches are built again (5 to 20 ms of Recast's work on this machine). For what comes to
    // stand on the ground during a battle, such as a wreck. The cache file is not touched.
    //
    // QueueObstacle starts that work on a thread of its own and returns at once with a ticket
    // (0: refused, the mesh not valid or the box not sound); ApplyObstaclesThrough(ticket) swaps
    // in the tiles of every obstacle queued up to that ticket, in the order queued, waiting for
    // those not finished yet; true when the ticket's own tiles went in. Until then the mesh is
    // as it was, so when the tiles go in depends only on when the caller applies them, never on
    // the threads' timing. AddObstacle does both at once.
    std::uint64_t QueueObstacle(const NavBox& box);
    bool ApplyObstaclesThrough(std::uint64_t ticket);
    bool AddObstacle(const NavBox& box);

    // Agent-free path query; see NavPath.
    NavPath FindPath(NavVec3 start, NavVec3 end) const;
    // The same; when the start or the end lies off the mesh within the query extents, the
    // nearest walkable point within `reach` metres (horizontally) stands in for it, and a path
    // from a start that far off begins with the start itself, then that point. For a tank
    // pushed into the margin beside a house or a wreck, or a goal inside one.
    NavPath FindPathNear(NavVec3 start, NavVec3 end, float reach) const;
    // The closest point of the mesh within the query extents of p; false when there is none.
    bool NearestPoint(NavVec3 p, NavVec3& onMesh) const;

    // For benchmarks that set the bare library beside us: the listener (null: none) and the
    // library's own mesh (null while not valid). Queries stay main-thread only.
    void SetListener(NavQueryListener* listener) const;
    const dtNavMesh* DetourMesh() const;

private:
    NavPath FindPath(NavVec3 start, NavVec3 end, NavVec3 extents) const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace af
