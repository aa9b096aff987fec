#pragma once
// netbench's measuring kit: the process clock, latency histograms, a process's CPU and memory
// from /proc, starting a relay, and the raw ENet echo that is the floor under the relay's figures.
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace netbench {

using Clock = std::chrono::steady_clock;
std::int64_t NowUs();  // microseconds since the bench started

// Latency histogram in 10 µs buckets up to 200 ms.
struct Histogram {
    static constexpr int kBuckets = 20000;
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(kBuckets + 1, 0);
    std::uint64_t total = 0;
    void Add(std::int64_t us) {
        counts[static_cast<std::size_t>(std::clamp<std::int64_t>(us / 10, 0, kBuckets))]++;
        total++;
    }
    void Merge(const Histogram& o) {
        for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += o.counts[i];
        total += o.total;
    }
    double PercentileMs(double p) const {
        if (total == 0) return 0;
        const std::uint64_t want = static_cast<std::uint64_t>(std::ceil(p * static_cast<double>(total)));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            seen += counts[i];
            if (seen >= want) return (static_cast<double>(i) * 10 + 5) / 1000.0;
        }
        return kBuckets * 0.01;
    }
};


struct CpuSample {
    double seconds = 0;  // user + system
    bool ok = false;
};
// `statPath`: /proc/PID/stat or /proc/self/task/TID/stat.
CpuSample ReadCpu(const std::string& statPath);
// Resident memory of a process in KiB (VmRSS), -1 if unknown.
long ReadRssKb(int pid);

// Starts bin/armorfall-relay beside this binary on a free port; waits for its first line.
pid_t SpawnRelay(int peers, const std::vector<std::string>& extra, int& port, std::string& logPath);

struct EchoResult {
    double p50 = 0, p99 = 0, perSecond = 0, cpuPercent = 0;
    std::uint64_t lost = 0;
    int clients = 0;
};
// The same clients and rate against a bare ENet echo.
EchoResult RunEcho(int clients, int rate, int threads, int seconds);

} // namespace netbench
