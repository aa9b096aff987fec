// Start-up: the wall time from starting `armorfall play` (the menu; an 8-against-8 battle on Steppe) to
// the battle's first frame on screen, which the game announces with a log line. Warm: a first,
// untimed run fills the data folder's caches (navigation meshes, sound clips) and the system's
// file cache, as a second start of the game finds them. Beside it, the render demo's start to its
// first frame (a window, a GL context, a small scene). Counters: the median and fastest start, and
// when (on average) each of the game's start-up lines arrived, to see where the time goes. The binaries are the ones next to this
// one; skips when they or a GL context are missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Line {
    double ms;  // since the process was started
    std::string text;
};

struct Launch {
    std::optional<double> markerMs;
    std::vector<Line> lines;
    int exitCode = -1;
};

fs::path Sibling(const char* name) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
}

// Starts `args`, reads its output line by line until `marker` shows (or it ends, or 30 s pass),
// then lets it finish.
Launch Start(const std::vector<std::string>& args, const std::string& marker) {
    Launch out;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point started = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return out;
    }
    std::string pending;
    char buffer[4096];
    bool open = true;
    while (open && !out.markerMs) {
        pollfd p{pipeEnds[0], POLLIN, 0};
        const double waited = std::chrono::duration<double>(Clock::now() - started).count();
        if (waited > 30 || poll(&p, 1, 1000) < 0) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            open = false;
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            out.lines.push_back({ms, pending.substr(0, end)});
            if (!out.markerMs && out.lines.back().text.find(marker) != std::string::npos) out.markerMs = ms;
        }
    }
    // The rest of its output is not read; closing the pipe must not stop it from exiting.
    close(pipeEnds[0]);
    int status = 0;
    if (!out.markerMs) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::optional<double> When(const Launch& launch, const std::string& fragment) {
    for (const Line& l : launch.lines)
        if (l.text.find(fragment) != std::string::npos) return l.ms;
    return std::nullopt;
}

void Offscreen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A closed pipe must not kill the child with SIGPIPE when it logs at exit.
    signal(SIGPIPE, SIG_IGN);
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, const std::string& marker,
             const std::vector<std::pair<const char*, std::string>>& phases) {
    if (!fs::exists(args.front())) {
        state.SkipWithError(("no " + args.front()).c_str());
        return;
    }
    Launch warm = Start(args, marker);  // fills the caches
    if (!warm.markerMs) {
        std::string why = "it never said '" + marker + "'";
        if (!warm.lines.empty()) why += "; last line: " + warm.lines.back().text;
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> phaseSums(phases.size(), 0);
    std::vector<double> times;
    for (auto _ : state) {
        Launch run = Start(args, marker);
        if (!run.markerMs) {
            state.SkipWithError("a timed start never reached its first frame");
            return;
        }
        state.SetIterationTime(*run.markerMs / 1000);
        times.push_back(*run.markerMs);
        for (size_t i = 0; i < phases.size(); ++i) phaseSums[i] += When(run, phases[i].second).value_or(0);
    }
    const auto runs = static_cast<double>(state.iterations());
    // A busy machine stretches some starts a lot: the median and the fastest say more than the mean.
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["min_ms"] = times.front();
    for (size_t i = 0; i < phases.size(); ++i) state.counters[phases[i].first] = phaseSums[i] / runs;
}

void BM_StartToFirstBattleFrame(benchmark::State& state) {
    Offscreen();
    const fs::path folder = fs::temp_directory_path() / ("af-start-bench-" + std::to_string(::getpid()));
    Measure(state,
            {Sibling("armorfall").string(), "play", "--frames", "1", "--mode", "battlefield", "--size", "Three", "--map",
             "Steppe", "--seed", "5", "--data-dir", folder.string()},
            "the battle's first frame is on screen",
            {{"window_ms", "render: OpenGL"}, {"save_read_ms", "Load File"}, {"nav_ms", "play: navigation of"}});
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void BM_StartToMenu(benchmark::State& state) {
    Offscreen();
    const fs::path folder = fs::temp_directory_path() / ("af-start-menu-bench-" + std::to_string(::getpid()));
    Measure(state, {Sibling("armorfall").string(), "play", "--frames", "1", "--data-dir", folder.string()},
            "the menu's first frame is on screen", {{"window_ms", "render: OpenGL"}, {"save_read_ms", "Load File"}});
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void BM_StartRenderDemoFirstFrame(benchmark::State& state) {
    Offscreen();
    Measure(state, {Sibling("render-demo").string(), "--frames", "1"}, "render-demo: 1 frames", {});
}

} // namespace

BENCHMARK(BM_StartToFirstBattleFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMenu)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartRenderDemoFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
