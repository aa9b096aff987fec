#pragma once
// Starts one of our binaries (<build>/bin/<binary>) as a child process with its standard output
// and error on the given descriptors, for the tests that run a relay, a proxy or a headless
// match beside themselves. The caller closes its copies of the descriptors and reaps the child.
#include <unistd.h>

#include <string>
#include <vector>

namespace af::test {

inline pid_t SpawnBinary(const std::string& binary, std::vector<std::string> args, int outFd, int errFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::string path = std::string(ARMORFALL_TEST_BIN) + "/" + binary;
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
}

} // namespace af::test
