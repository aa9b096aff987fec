/*
 * Runs a list of battles as separate worker processes, several at a time, and appends one JSON
 * line per battle to a results file that doubles as the record for resuming. RunJobs first asks
 * FinishedCommands which command lines are already recorded and queues the rest. One
 * single-threaded loop then starts workers with Spawn, waits on their pipes with poll, collects
 * output through Drain and stops battles that overrun. Once a worker's streams have ended or it
 * was killed, the loop reaps it and Outcome turns its exit status and output into the line to
 * store. Maps move from unseen to warming to warm, which decides what may start next.
 */
#include "LabRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

extern char** environ;

namespace lab {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t StderrTail = 2000;   // bytes of a failed worker's error stream kept
// Checked before a chunk of up to 8192 bytes is added, so the kept text can end slightly above
// 4194304 bytes.
constexpr size_t MaxOutput = 4u << 20;  // a worker printing more than this is cut off

// One running process. The descriptors are the read ends of its pipes and become -1 once closed;
// job indexes the full job list, not the queue.
struct Worker {
    pid_t pid = -1;
    size_t job = 0;
    int out = -1, err = -1;
    std::string stdoutText, stderrText;
    Clock::time_point started;
    bool killed = false;
};

// Setting -1 makes a second call harmless and tells the run loop that this stream is finished.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

Worker Spawn(const std::filesystem::path& program, const Job& job, size_t index) {
    // Close-on-exec keeps these pipe ends out of workers started later; a sibling holding a write
    // end would delay the end of the stream. The dup2 actions below give the child copies as 1 and
    // 2 that survive the exec.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // argv needs writable, null-terminated strings, so the arguments are copied; words and name
    // must stay alive and unchanged until posix_spawn has returned.
    std::vector<std::string> words = job.args;
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Worker w;
    w.job = index;
    // Takes the program as a path, without a PATH search, and returns the error number instead of
    // setting errno, hence strerror(rc) below.
    const int rc = ::posix_spawn(&w.pid, name.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write ends are closed next, on success and failure alike: while it held them,
    // read would never report the end of a stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error("cannot start " + name + ": " + std::strerror(rc));
    }
    w.out = outPipe[0];
    w.err = errPipe[0];
    w.started = Clock::now();
    return w;
}

// Reads what is there; false once the stream has ended.
bool Drain(int& fd, std::string& into) {
    char buffer[8192];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        // Past the limit the bytes are still read but dropped, so the worker does not block on a
        // full pipe.
        if (into.size() < MaxOutput) into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // An interrupted or empty read is not the end; a return of 0 or another error closes the
    // stream.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    CloseFd(fd);
    return false;
}

std::string Tail(const std::string& text) {
    return text.size() <= StderrTail ? text : "..." + text.substr(text.size() - StderrTail);
}

// The results line of a finished worker.
nlohmann::json Outcome(const Worker& w, const Job& job, int status, double timeout) {
    nlohmann::json line;
    auto failed = [&](const std::string& reason) {
        line = {{"job", w.job}, {"command", job.line}, {"failed", true}, {"reason", reason}, {"stderr", Tail(w.stderrText)}};
    };
    // Tested before the signal case, because the SIGKILL sent on a time-out would otherwise be
    // reported as a death by signal.
    if (w.killed) {
        std::ostringstream s;
        s << "the battle ran past the time-out of " << timeout << " s and was stopped";
        failed(s.str());
    } else if (WIFSIGNALED(status)) {
        failed(std::string("the worker died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed("the worker exited with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    } else {
        try {
            // The whole output must be one JSON value: extra text around it, or output cut at the
            // limit, makes the parse throw and the battle is recorded as failed.
            nlohmann::json result = nlohmann::json::parse(w.stdoutText);
            if (!result.is_object() || !result.contains("result")) throw std::runtime_error("no result");
            line = std::move(result);
            line["job"] = w.job;
            // FinishedCommands looks for this key on the next run. Failed lines carry it too, so
            // those battles also count as finished.
            line["command"] = job.line;
        } catch (const std::exception&) {
            failed("the worker printed no result");
        }
    }
    return line;
}

// 65 gives "1:05" and 3725 gives "1:02:05"; an unknown time, passed as NAN, gives dashes.
std::string Duration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "--:--";
    const long s = std::lround(seconds);
    std::ostringstream out;
    if (s >= 3600) out << s / 3600 << ":" << std::setw(2) << std::setfill('0') << (s / 60) % 60 << ":";
    else out << (s / 60) << ":";
    out << std::setw(2) << std::setfill('0') << s % 60;
    return out.str();
}

class Progress {
public:
    // Keeps a reference to the options, which must outlive this object. The total covers the
    // battles of this run, without the skipped ones.
    Progress(const RunOptions& o, size_t total) : o(o), total(total), start(Clock::now()) {}
    void Show(size_t done, size_t failed, bool last = false) {
        if (!o.progress) return;
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        // A call with last set gets past this throttle and ends the line, so the terminal's bar is
        // not overwritten afterwards.
        const double sinceShown = std::chrono::duration<double>(now - shown).count();
        // A terminal gets a bar redrawn in place; a log file a line every ten seconds.
        if (!last && sinceShown < (o.progressIsTerminal ? 0.2 : 10.0)) return;
        shown = now;
        const size_t finished = done + failed;
        const double rate = elapsed > 0 ? finished / elapsed : 0;
        const double left = rate > 0 ? (total - finished) / rate : NAN;
        constexpr int Width = 30;
        // Rounds down: 7 of 20 battles fill 30 * 7 / 20 = 10 places. With nothing to run the bar
        // is full and the division by zero is avoided.
        const int filled = total ? static_cast<int>(Width * finished / total) : Width;
        std::ostringstream line;
        line << "[" << std::string(filled, '#') << std::string(Width - filled, '.') << "] " << finished << "/" << total
             << " battles, " << std::fixed << std::setprecision(1) << rate << " battles/s, " << Duration(left)
             << " left";
        if (failed) line << ", " << failed << " failed";
        *o.progress << (o.progressIsTerminal ? "\r" : "") << line.str() << (o.progressIsTerminal && !last ? "" : "\n")
                    << std::flush;
    }

private:
    const RunOptions& o;
    size_t total;
    Clock::time_point start, shown{};
};

} // namespace

// A results file that does not exist yet yields an empty list, so a first run needs no special
// case.
std::vector<std::string> FinishedCommands(const std::filesystem::path& results) {
    std::vector<std::string> out;
    std::ifstream in(results);
    std::string line;
    while (std::getline(in, line)) {
        try {
            const nlohmann::json j = nlohmann::json::parse(line);
            if (j.is_object() && j.contains("command") && j["command"].is_string()) out.push_back(j["command"]);
        } catch (const nlohmann::json::exception&) {
            // a line cut short by a stop: that battle runs again
        }
    }
    return out;
}

RunSummary RunJobs(const std::vector<Job>& jobs, const RunOptions& o) {
    RunSummary summary;
    summary.total = jobs.size();
    const auto finishedList = FinishedCommands(o.results);
    const std::unordered_set<std::string> finished(finishedList.begin(), finishedList.end());

    // What is left, one battle per map first: until a map's first battle is done, no other battle
    // on it starts, so its navigation mesh is built once.
    std::vector<size_t> queue;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Jobs are matched by the exact text of their command line, so a change in how it is
        // written makes the battle run again.
        if (finished.count(jobs[i].line)) {
            ++summary.skipped;
            continue;
        }
        queue.push_back(i);
    }
    std::set<std::string> warming;  // maps whose first battle is running
    std::set<std::string> warm;     // maps that have had one
    {
        // A map with any finished battle has its mesh already.
        for (size_t i = 0; i < jobs.size(); ++i)
            if (finished.count(jobs[i].line)) warm.insert(jobs[i].map);
    }

    // Append, after a line cut short by a stop if there is one.
    bool endsInNewline = true;
    {
        // Opened at its end, so tellg gives the size; an empty or absent file counts as ending
        // properly.
        std::ifstream in(o.results, std::ios::binary | std::ios::ate);
        if (in && in.tellg() > 0) {
            in.seekg(-1, std::ios::end);
            endsInNewline = in.get() == '\n';
        }
    }
    std::ofstream out(o.results, std::ios::app);
    if (!out) throw std::runtime_error("cannot write " + o.results.string());
    // Without this the first new record would be glued to the cut one, and neither could be parsed
    // later.
    if (!endsInNewline) out << "\n";

    const size_t toRun = queue.size();
    Progress bar(o, toRun);
    const auto start = Clock::now();
    std::vector<Worker> running;
    size_t next = 0;  // into queue; taken entries are marked
    std::vector<bool> taken(queue.size(), false);
    size_t remaining = queue.size();

    // Gives the first waiting job whose map is warm or not yet started, and marks an unstarted map
    // as warming. With jobs on maps A, A, B it hands out the first A, then B; the second A waits.
    // Nothing is returned when the waiting jobs all belong to warming maps, and a running worker
    // will release those.
    auto pick = [&]() -> std::optional<size_t> {
        for (size_t k = next; k < queue.size(); ++k) {
            if (taken[k]) continue;
            const std::string& map = jobs[queue[k]].map;
            if (warm.count(map) || (!warming.count(map))) {
                if (!warm.count(map)) warming.insert(map);
                taken[k] = true;
                while (next < queue.size() && taken[next]) ++next;
                return queue[k];
            }
        }
        return std::nullopt;
    };

    bar.Show(0, 0, true);
    while (remaining > 0 || !running.empty()) {
        // A job count of zero or less still runs one worker at a time.
        while (static_cast<int>(running.size()) < std::max(o.jobs, 1) && remaining > 0) {
            const auto job = pick();
            if (!job) break;
            --remaining;
            running.push_back(Spawn(o.program, jobs[*job], *job));
        }
        std::vector<pollfd> fds;
        for (const Worker& w : running) {
            if (w.out >= 0) fds.push_back({w.out, POLLIN, 0});
            if (w.err >= 0) fds.push_back({w.err, POLLIN, 0});
        }
        // The 200 ms limit wakes the loop even when the workers are silent, so time-outs are still
        // noticed.
        if (!fds.empty()) ::poll(fds.data(), fds.size(), 200);
        for (size_t i = 0; i < running.size();) {
            Worker& w = running[i];
            // One read per stream and pass, after poll reported it, so a read does not hold up the
            // other workers; poll reports what is left next time.
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (p.fd == w.out && w.out >= 0) Drain(w.out, w.stdoutText);
                else if (p.fd == w.err && w.err >= 0) Drain(w.err, w.stderrText);
            }
            const double age = std::chrono::duration<double>(Clock::now() - w.started).count();
            if (!w.killed && age > o.battleTimeout) {
                ::kill(w.pid, SIGKILL);  // our own worker, by its id
                w.killed = true;
            }
            if (w.out >= 0 || w.err >= 0) {
                if (!w.killed) {
                    ++i;
                    continue;
                }
                // A killed worker's streams are closed without waiting for their end, since a
                // process it started could still hold them open.
                CloseFd(w.out);
                CloseFd(w.err);
            }
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            // Adds up the time of all workers, so with parallel battles it can exceed wallSeconds.
            summary.workerSeconds += age;
            const nlohmann::json line = Outcome(w, jobs[w.job], status, o.battleTimeout);
            // Flushed per battle, so a stopped run keeps the battles recorded so far.
            out << line.dump() << "\n" << std::flush;
            if (!out) throw std::runtime_error("cannot write " + o.results.string());
            (line.contains("failed") ? summary.failed : summary.done)++;
            const std::string& map = jobs[w.job].map;
            // A failed first battle also makes the map warm; otherwise the other battles on it
            // would wait forever.
            if (warming.count(map)) {
                warming.erase(map);
                warm.insert(map);
            }
            // The next worker slides into position i, so i is not advanced; w must not be used
            // after this.
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            bar.Show(summary.done, summary.failed);
        }
    }
    bar.Show(summary.done, summary.failed, true);
    summary.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return summary;
}

} // namespace lab
