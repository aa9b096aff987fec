// Cost of navigation on the shipped maps: a cold mesh build (all cores, and one core as on a
// small CI machine), a load from the cache, one path query (p50 and p99 as counters), and a
// wreck added to a built mesh.
#include "game/scenes/MapData.h"
#include "platform/nav/NavMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace af;

struct BenchMap {
    MapData map;
    NavGeometry geometry;
};

const BenchMap& Loaded(const std::string& key) {
    static std::vector<std::pair<std::string, BenchMap>> cache;
    for (auto& entry : cache)
        if (entry.first == key) return entry.second;
    BenchMap m;
    m.map = LoadMapData(ARMORFALL_ASSET_DIR, key);
    m.geometry = BuildStaticGeometry(m.map);
    cache.emplace_back(key, std::move(m));
    return cache.back().second;
}

void NavBuildCold(benchmark::State& state, const std::string& key, int threads) {
    const BenchMap& m = Loaded(key);
    NavSettings settings;
    settings.buildThreads = threads;
    NavLoadReport report;
    for (auto _ : state) {
        NavMesh mesh = NavMesh::Build(m.geometry, settings, &report);
        if (!mesh.IsValid()) state.SkipWithError(mesh.Error().c_str());
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = static_cast<double>(m.geometry.indices.size() / 3);
    state.counters["obstacles"] = static_cast<double>(m.geometry.obstacles.size());
    state.counters["polygons"] = report.polygons;
    state.counters["tiles"] = report.tiles;
}

void NavLoadCached(benchmark::State& state, const std::string& key) {
    const BenchMap& m = Loaded(key);
    const std::filesystem::path folder =
        std::filesystem::current_path() / ("nav-bench-" + std::to_string(::getpid()));
    const NavCacheOptions cache{folder.string(), key};
    NavMesh::Load(m.geometry, NavSettings{}, cache);  // writes the file
    NavLoadReport report;
    for (auto _ : state) {
        NavMesh mesh = NavMesh::Load(m.geometry, NavSettings{}, cache, &report);
        if (!report.fromCache) state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(mesh);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Every spawn point of every area to every waypoint of that area, as the AI asks each tick.
void NavFindPath(benchmark::State& state, const std::string& key) {
    const BenchMap& m = Loaded(key);
    const NavMesh mesh = NavMesh::Build(m.geometry, NavSettings{});
    std::vector<std::pair<NavVec3, NavVec3>> queries;
    for (const MapArea& a : m.map.areas)
        for (const auto* list : {&a.spawnPoints1, &a.spawnPoints2, &a.spawnPoints3, &a.spawnPointsAdditional})
            for (const MapSpawnPoint& s : *list)
                for (const MapVec3& w : a.waypoints)
                    queries.push_back({{s.position.x, s.position.y, s.position.z}, {w.x, w.y, w.z}});
    std::vector<double> micros;
    micros.reserve(1 << 16);
    size_t next = 0, corners = 0;
    for (auto _ : state) {
        const auto& q = queries[next++ % queries.size()];
        const auto started = std::chrono::steady_clock::now();
        const NavPath path = mesh.FindPath(q.first, q.second);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        corners += path.corners.size();
        if (!path.Ok()) state.SkipWithError(path.reason.c_str());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["corners"] = static_cast<double>(corners) / micros.size();
    }
}

// A wreck put onto the mesh, as a destroyed tank's is: the tiles under its box rebuilt and
// swapped in. Boxes of a heavy tank's size at the areas' spawn points in turn, so the mesh
// gathers them as a battle's does; each add is timed on its own (p50 and p99 as counters), and
// so is its queueing, which is all the game's frame waits for (the rest runs on a thread).
// Beside it, the same map's whole mesh built on one core (BM_NavBuildCold1Thread).
void NavAddObstacle(benchmark::State& state, const std::string& key) {
    const BenchMap& m = Loaded(key);
    NavMesh mesh = NavMesh::Build(m.geometry, NavSettings{});
    std::vector<NavVec3> spots;
    for (const MapArea& a : m.map.areas)
        for (const auto* list : {&a.spawnPoints1, &a.spawnPoints2, &a.spawnPoints3})
            for (const MapSpawnPoint& s : *list) spots.push_back({s.position.x, s.position.y, s.position.z});
    if (spots.empty()) {
        state.SkipWithError("no spawn points");
        return;
    }
    std::vector<double> millis, queueMillis;
    size_t next = 0;
    for (auto _ : state) {
        if (next == 40) {  // a battle's worth of wrecks: start again on a clean mesh
            state.PauseTiming();
            mesh = NavMesh::Build(m.geometry, NavSettings{});
            next = 0;
            state.ResumeTiming();
        }
        const NavVec3 at = spots[next % spots.size()];
        const NavBox wreck{{at.x + static_cast<float>(next % 3), at.y + 1.2f, at.z}, {1.7f, 1.2f, 3.4f},
                           static_cast<float>(next * 37 % 180)};
        ++next;
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t ticket = mesh.QueueObstacle(wreck);
        const auto queuedAt = std::chrono::steady_clock::now();
        const bool added = ticket != 0 && mesh.ApplyObstaclesThrough(ticket);
        const auto done = std::chrono::steady_clock::now();
        queueMillis.push_back(std::chrono::duration<double, std::milli>(queuedAt - started).count());
        millis.push_back(std::chrono::duration<double, std::milli>(done - started).count());
        if (!added) state.SkipWithError("the obstacle was refused");
    }
    std::sort(millis.begin(), millis.end());
    std::sort(queueMillis.begin(), queueMillis.end());
    if (!millis.empty()) {
        state.counters["p50_ms"] = millis[millis.size() / 2];
        state.counters["p99_ms"] = millis[millis.size() * 99 / 100];
        // What the frame of a kill pays: the queueing alone (the copy of the geometry).
        state.counters["queue_p50_ms"] = queueMillis[queueMillis.size() / 2];
        state.counters["queue_p99_ms"] = queueMillis[queueMillis.size() * 99 / 100];
    }
}

const int registered = [] {
    for (const std::string& key : MapKeys()) {
        benchmark::RegisterBenchmark(("BM_NavBuildCold/" + key).c_str(), NavBuildCold, key, 0)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("BM_NavBuildCold1Thread/" + key).c_str(), NavBuildCold, key, 1)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("BM_NavLoadCached/" + key).c_str(), NavLoadCached, key)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("BM_NavFindPath/" + key).c_str(), NavFindPath, key)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_NavAddObstacle/" + key).c_str(), NavAddObstacle, key)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return 0;
}();

} // namespace
