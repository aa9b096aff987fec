#pragma once
// Runs a shell command line as a player or a script would and keeps what it printed (the
// command's own redirections decide which streams) and its exit code.
#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace af::test {

struct CommandResult {
    int code = -1;  // the exit code; -1 when it did not exit normally
    std::string out;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace af::test
