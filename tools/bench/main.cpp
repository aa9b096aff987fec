// armorfall-bench: Google Benchmark timings of the game's costly parts (one binary from every
// *_bench.cpp here). This is its main: the library's own, with a --help that says what the
// benchmarks are before the library's options.
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void Help() {
    std::printf(
        "usage: armorfall-bench [--benchmark_filter=REGEX] [--benchmark_list_tests=true] [--benchmark_* ...]\n"
        "\n"
        "Times the game's costly parts. The families:\n"
        "\n"
        "  BM_Physics*    the physics world: a step of 16 tanks with their wheel rays (awake, asleep),\n"
        "                 a ray across the terrain, overlap spheres (physics_bench.cpp)\n"
        "  BM_Vehicle*    16 template tanks: driving, standing, without the drive (vehicle_bench.cpp)\n"
        "  BM_Nav*        per map: a cold navigation build (all threads, one thread), a cached load,\n"
        "                 path queries with p50/p99 (nav_bench.cpp)\n"
        "  BM_Prefs*      the preference store: a durable write, a read (prefs_bench.cpp)\n"
        "  BM_Sim*        one 0.02 s frame of an 8-against-8 headless battle, with and without the\n"
        "                 detection zone (sim_bench.cpp)\n"
        "  BM_PlayFrame*  frames of the windowed game, 16 tanks at 1280x720, offscreen; windowed\n"
        "                 builds only (frame_bench.cpp)\n"
        "\n"
        "Pick by family or map with a regular expression, e.g. --benchmark_filter='BM_Nav' or\n"
        "--benchmark_filter='BM_Sim|/Steppe'; --benchmark_list_tests=true lists every benchmark\n"
        "without running it. Pin to one core for steady figures: taskset -c 3 armorfall-bench ...\n"
        "The measured figures are in docs/sim.md, docs/play.md, docs/maps.md and docs/physics.md.\n"
        "\n"
        "The library's options:\n");
    benchmark::PrintDefaultHelp();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv, Help);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
