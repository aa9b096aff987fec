#include "Support.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/netservice/RawEnet.h"

namespace netbench {

using af::net::EchoServer;
using af::net::RawPeer;

namespace {
const Clock::time_point benchEpoch = Clock::now();
}

std::int64_t NowUs() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - benchEpoch).count(); }

long ReadRssKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

CpuSample ReadCpu(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    // After the command: state is field 3; utime and stime are fields 14 and 15.
    if (fields.size() < 13) return {};
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {(std::stod(fields[11]) + std::stod(fields[12])) / ticks, true};
}

pid_t SpawnRelay(int peersWanted, const std::vector<std::string>& extra, int& port, std::string& logPath) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = '\0';
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/'));
    const std::string relay = dir + "/armorfall-relay";
    logPath = "/tmp/netbench-relay-" + std::to_string(getpid()) + ".log";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* log = std::fopen(logPath.c_str(), "w");
        dup2(fileno(log), 2);
        std::string peers = std::to_string(std::min(4000, peersWanted));
        std::vector<std::string> args{relay, "--port", "0", "--max-peers", peers, "--max-players", "255"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(relay.c_str(), argv.data());
        _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(logPath);
        std::string line;
        while (std::getline(in, line)) {
            auto at = line.find("listening on ");
            if (at != std::string::npos) {
                port = std::stoi(line.substr(line.find(':', at) + 1));
                return pid;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    return -1;
}

// The same clients and rate against a bare ENet echo: the floor under the relay's figures.
EchoResult RunEcho(int clientCount, int rate, int threadCount, int seconds) {
    EchoResult result;
    EchoServer server;
    if (!server.Start("127.0.0.1", 0, clientCount + 16)) return result;
    std::atomic<bool> stop{false};
    std::atomic<pid_t> serverTid{0};
    std::thread serverThread([&] {
        serverTid = static_cast<pid_t>(gettid());
        while (!stop) server.ServiceOnce(1);
    });
    const int threads = std::max(1, threadCount);
    std::vector<std::unique_ptr<RawPeer>> peers(static_cast<std::size_t>(clientCount));
    for (auto& p : peers) {
        p = std::make_unique<RawPeer>();
        if (!p->Connect("127.0.0.1", server.Port(), 3000)) return result;
    }
    result.clients = clientCount;
    while (!serverTid) std::this_thread::yield();
    const std::string stat = "/proc/self/task/" + std::to_string(serverTid.load()) + "/stat";
    std::vector<Histogram> histograms(static_cast<std::size_t>(threads));
    std::vector<std::uint64_t> sent(static_cast<std::size_t>(threads)), received(static_cast<std::size_t>(threads));
    const CpuSample cpu0 = ReadCpu(stat);
    const auto t0 = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const std::int64_t period = 1000000 / std::max(1, rate);
            std::vector<std::int64_t> next;
            for (int i = t; i < clientCount; i += threads) next.push_back(NowUs() + (i * 997) % period);
            const std::int64_t end = NowUs() + static_cast<std::int64_t>(seconds) * 1000000;
            std::vector<std::uint8_t> packet(32), in;
            while (NowUs() < end) {
                std::size_t k = 0;
                for (int i = t; i < clientCount; i += threads, ++k) {
                    const std::int64_t now = NowUs();
                    if (now >= next[k]) {
                        next[k] += period;
                        std::memcpy(packet.data(), &now, sizeof now);
                        peers[static_cast<std::size_t>(i)]->Send(packet, false);
                        sent[static_cast<std::size_t>(t)]++;
                    }
                    while (peers[static_cast<std::size_t>(i)]->Receive(in, 0)) {
                        std::int64_t then = 0;
                        std::memcpy(&then, in.data(), sizeof then);
                        histograms[static_cast<std::size_t>(t)].Add(NowUs() - then);
                        received[static_cast<std::size_t>(t)]++;
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    for (auto& w : workers) w.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const CpuSample cpu1 = ReadCpu(stat);
    stop = true;
    serverThread.join();
    Histogram all;
    std::uint64_t s = 0, r = 0;
    for (int t = 0; t < threads; ++t) {
        all.Merge(histograms[static_cast<std::size_t>(t)]);
        s += sent[static_cast<std::size_t>(t)];
        r += received[static_cast<std::size_t>(t)];
    }
    result.p50 = all.PercentileMs(0.5);
    result.p99 = all.PercentileMs(0.99);
    result.perSecond = static_cast<double>(r) / elapsed;
    result.lost = s > r ? s - r : 0;
    if (cpu0.ok && cpu1.ok) result.cpuPercent = 100.0 * (cpu1.seconds - cpu0.seconds) / elapsed;
    return result;
}


} // namespace netbench
