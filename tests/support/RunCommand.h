#pragma once
// Runs a shell command line the way a user or a script would and returns its exit code and what
// it printed on stdout (the command line redirects stderr as the test needs). For the tests that
// run our binaries: the CLI tests of armorfall and armorfall-relay.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace af::test {

struct CommandOutput {
    int code = -1;  // -1: it did not start or did not exit normally
    std::string out;
};

inline CommandOutput RunCommand(const std::string& commandLine) {
    CommandOutput r;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace af::test
