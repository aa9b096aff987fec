// Cost of the stored preferences: a durable write (on disk when it returns) and a read.
#include "platform/engine/prefs/Prefs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The store under test lives in the build's working folder, not /tmp, which may be in memory
// and would make a durable write look free.
class BenchStore {
public:
    BenchStore()
        : folder(std::filesystem::current_path() / ("prefs-bench-" + std::to_string(::getpid()))),
          prefs(folder / af::Prefs::FileName) {}
    ~BenchStore() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    af::Prefs prefs;
};

void BM_PrefsSetIntDurable(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) store.prefs.SetInt("Gold", ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetIntDurable)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PrefsGetInt(benchmark::State& state) {
    BenchStore store;
    store.prefs.SetInt("Gold", 350);
    for (auto _ : state) benchmark::DoNotOptimize(store.prefs.GetInt("Gold", 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsGetInt)->Unit(benchmark::kMicrosecond);

} // namespace
