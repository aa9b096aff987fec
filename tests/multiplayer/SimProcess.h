#pragma once
// A child process of build/bin (the relay, the lossy proxy, a headless match) for the
// multiplayer tests: its output in files, waited for with a time-out, killed on request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SpawnBinary.h"

namespace mptest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Process {
public:
    Process(const std::string& binary, std::vector<std::string> args) {
        char out[] = "/tmp/af-mp-out-XXXXXX";
        char err[] = "/tmp/af-mp-err-XXXXXX";
        const int outFd = mkstemp(out);
        const int errFd = mkstemp(err);
        outPath = out;
        errPath = err;
        pid = af::test::SpawnBinary(binary, std::move(args), outFd, errFd);
        close(outFd);
        close(errFd);
    }
    ~Process() {
        Kill(SIGKILL);
        unlink(outPath.c_str());
        unlink(errPath.c_str());
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    std::string Out() const { return ReadFile(outPath); }
    std::string Err() const { return ReadFile(errPath); }

    // Waits until `text` shows in the error output (the logs, the progress lines); false after
    // `seconds` or when the process ended first.
    bool WaitForErr(const std::string& text, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if ((Err() + Out()).find(text) != std::string::npos) return true;
            if (Exited()) return (Err() + Out()).find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The port after "ADDRESS:" on the line that holds `readyLine`; 0 if it never shows.
    std::uint16_t WaitForPort(const std::string& readyLine, double seconds = 5) {
        if (!WaitForErr(readyLine, seconds)) return 0;
        const std::string log = Err() + Out();
        const auto at = log.find(readyLine);
        const auto colon = log.find(':', at + readyLine.size());
        return static_cast<std::uint16_t>(std::stoi(log.substr(colon + 1)));
    }
    // The exit code, or -1 when it had to be killed after `seconds`.
    int Wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Exited()) return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Kill(SIGKILL);
        return -1;
    }
    void Kill(int signal) {
        if (pid <= 0) return;
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        code = -1;
    }

private:
    bool Exited() {
        if (pid <= 0) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        pid = 0;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    pid_t pid = 0;
    int code = -1;
    std::string outPath, errPath;
};

}  // namespace mptest
