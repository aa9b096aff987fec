#pragma once
// netbench's hostile clients, built on platform/netservice like any client of ours, each from
// its own loopback address (127.0.0.x: one machine, several "addresses"):
//  - a Hello flood: client after client that connects, says hello and then idles;
//  - half-open connection requests that never complete;
//  - a room filler: a player that keeps adding objects, buffered calls and properties to its
//    room past every budget.
// And the memory attack: ROOMS such fillers, the relay's resident memory idle, full and after
// the rooms empty.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace netbench {

struct AttackOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string floodAddress = "127.0.0.2";  // hellos and half-open requests come from here
    std::string fillAddress = "127.0.0.3";   // the room filler comes from here
    int hellosPerSecond = 200;
    int halfOpenPerSecond = 200;
};

class Attack {
public:
    ~Attack() { Stop(); }
    void Start(const AttackOptions& options);
    void Stop();
    std::string Summary() const;  // what the attackers sent and what the relay did with it

private:
    void FloodLoop();
    void FillLoop();

    AttackOptions options;
    std::atomic<bool> stop{false};
    std::thread flood, fill;
    std::atomic<std::uint64_t> attempts{0}, welcomed{0}, refused{0}, halfOpen{0}, fillOps{0}, fillRefusals{0};
};

struct MemoryFigures {
    long idleKb = -1, fullKb = -1, emptiedKb = -1;
    int rooms = 0;
    std::uint64_t sent = 0;
};
// Each of `rooms` clients creates a room and sends 4,000 objects of about 7.5 KB and 2,048
// buffered calls into it; then all leave. Reads the relay's RSS (`pid`) at each stage.
MemoryFigures RunMemoryAttack(const std::string& host, int port, int pid, int rooms, const std::string& address);

} // namespace netbench
