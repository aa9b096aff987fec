// armorfall-bench: Google Benchmark timings of the game's costly parts (one binary from every
// *_bench.cpp here). This is its main: the library's own, with a --help that says what the
// benchmarks are before the library's options.
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Serves as the help printer handed to benchmark::Initialize, which calls it for --help and then
// ends the process, so no benchmark runs after it. The family list is written by hand and not
// taken from the registered benchmarks: a family added or renamed elsewhere must be changed here
// too.
void Help() {
    // The whole text is printf's format string and no arguments follow it, so a literal percent
    // sign added here would have to be doubled.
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
        "  BM_Sim*        per map: one 0.02 s frame of an 8-against-8 headless battle, with and\n"
        "                 without the detection zone (sim_bench.cpp)\n"
        "  BM_BareFloor*  per map: the same frames' queries done by bare Bullet and Detour, the\n"
        "                 floor beside the battle; run after BM_Sim* (sim_bench.cpp, bare_world.cpp)\n"
        "  BM_PlayFrame*  frames of the windowed game, 16 tanks in view at 1280x720 on 2 rasteriser\n"
        "                 threads and at 1920x1080 on the default ones, offscreen; beside them\n"
        "  BM_ReferenceFrame*  the same triangles drawn the plainest way GL allows, and\n"
        "  BM_RenderDemoFrame*  the render demo's scene; windowed builds only (frame_bench.cpp)\n"
        "  BM_Start*      a warm start of the game to its battle's first frame, beside the render\n"
        "                 demo's start; windowed builds only (startup_bench.cpp)\n"
        "  BM_Build*Mesh  building the chunked ground of a map, beside its single mesh\n"
        "                 (terrain_bench.cpp)\n"
        "\n"
        "Pick by family or map with a regular expression, e.g. --benchmark_filter='BM_Nav' or\n"
        "--benchmark_filter='BM_Sim|/Steppe'; --benchmark_list_tests=true lists every benchmark\n"
        "without running it. Pin to one core for steady figures: taskset -c 3 armorfall-bench ...\n"
        "The measured figures are in docs/sim.md, docs/performance.md, docs/maps.md and docs/physics.md.\n"
        "\n"
        "The library's options:\n");
    // A custom printer replaces the library's own, so its options appear only because they are
    // printed here, under the heading that ends the text above.
    benchmark::PrintDefaultHelp();
}

} // namespace

int main(int argc, char** argv) {
    // Takes the flags the library knows out of argv and lowers argc, so it has to run before the
    // check for leftovers.
    benchmark::Initialize(&argc, argv, Help);
    // Whatever is still in argv was not understood: a mistyped --benchmark_filtr=BM_Nav is named
    // on stderr and ends the run with 1, instead of starting every benchmark unfiltered.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
