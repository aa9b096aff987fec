// Cost of the ground the renderer draws, built from a shipped map's height function the way the
// battle scene sets it up: the chunked mesh with its levels of detail and skirts, beside the
// single full-detail mesh of the same grid (what the game built before, and the floor: every
// level above the first is extra work).
#include "game/scenes/MapData.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/TerrainMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

af::HeightfieldDesc Ground(const af::MapTerrain& terrain) {
    af::HeightfieldDesc d;
    d.sizeX = terrain.sizeX;
    d.sizeZ = terrain.sizeZ;
    d.resolution = std::clamp(static_cast<int>(std::max(terrain.sizeX, terrain.sizeZ) / 3), 64, 256);
    d.height = [terrain](float x, float z) { return terrain.Height(x, z); };
    return d;
}

void BM_BuildTerrainMesh(benchmark::State& state) {
    const af::MapData map = af::LoadMapData(ARMORFALL_ASSET_DIR, "Steppe");
    const af::HeightfieldDesc d = Ground(map.terrain);
    size_t vertices = 0;
    for (auto _ : state) {
        auto mesh = af::BuildTerrainMesh(d);
        vertices = mesh->vertices.size();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["cells"] = d.resolution * d.resolution;
}

void BM_BuildHeightfieldMesh(benchmark::State& state) {
    const af::MapData map = af::LoadMapData(ARMORFALL_ASSET_DIR, "Steppe");
    const af::HeightfieldDesc d = Ground(map.terrain);
    for (auto _ : state) benchmark::DoNotOptimize(af::BuildHeightfieldMesh(d));
}

} // namespace

BENCHMARK(BM_BuildTerrainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHeightfieldMesh)->Unit(benchmark::kMillisecond);
