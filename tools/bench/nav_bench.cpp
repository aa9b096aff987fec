// Cost of navigation on the shipped maps: a cold mesh build (all cores, and one core as on a
// small CI machine), a load from the cache, and one path query (p50 and p99 as counters).
#include "game/scenes/MapData.h"
#include "platform/nav/NavMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
    }
    return 0;
}();

} // namespace
