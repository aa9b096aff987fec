// lossy-proxy: a UDP proxy that drops, delays and reorders datagrams, for testing the relay
// protocol under bad networks. Each client address gets its own upstream socket, so the server
// sees one peer per client, as without the proxy.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Forwards datagrams between clients and one target from a single poll loop. What arrives on the
// listener or on a session's upstream socket goes through schedule, which drops it or queues a
// copy with a due time; the end of each pass sends what is due. sessions finds the upstream socket
// for a client, and byUpstream leads from that socket back to the client. The signal handler only
// sets this flag, and the loop then ends and prints the totals.
std::atomic<bool> stopRequested{false};
void OnSignal(int) { stopRequested = true; }

// A port of -1 means not given, which main refuses. Listen port 0 is a real value and lets the
// system choose.
struct Options {
    std::string bind = "127.0.0.1";
    int listenPort = -1;
    std::string targetHost = "127.0.0.1";
    int targetPort = -1;
    double drop = 0;
    int delayMs = 0;
    int jitterMs = 0;
    double reorder = 0;
    unsigned seed = 1;
};

// A datagram waiting for its time. It owns its bytes because the receive buffer is reused at once.
// useTo tells the two directions apart: replies leave through the shared listener and need an
// address, while an upstream socket is already connected.
struct Pending {
    Clock::time_point due;
    std::uint64_t order;
    int socket;
    sockaddr_in to;
    bool useTo;
    std::vector<char> bytes;
    // With std::greater this puts the earliest due time on top of the queue. order breaks ties, so
    // datagrams due at the same instant leave in the order they were scheduled.
    bool operator>(const Pending& o) const { return due != o.due ? due > o.due : order > o.order; }
};

// One client and the socket that stands for it towards the target. The socket's own local port is
// what lets the target tell clients apart.
struct Session {
    int upstream = -1;
    sockaddr_in client{};
};

void PrintHelp() {
    std::printf(
        "lossy-proxy: a UDP proxy that drops, delays and reorders datagrams\n"
        "\n"
        "usage: lossy-proxy --listen PORT --target HOST:PORT [options]\n"
        "  --listen PORT     port to accept datagrams on (0 picks a free one; printed at start)\n"
        "  --bind ADDRESS    address to listen on (default 127.0.0.1)\n"
        "  --target H:P      where to forward (the relay)\n"
        "  --drop P          probability of dropping a datagram, each way (default 0)\n"
        "  --delay-ms N      delay added to every datagram (default 0)\n"
        "  --jitter-ms N     extra uniform random delay 0..N (default 0)\n"
        "  --reorder P       probability that a datagram is held back behind later ones (default 0)\n"
        "  --seed S          random seed (default 1)\n"
        "  --help            this text\n"
        "Stops on SIGTERM or SIGINT and prints how many datagrams it forwarded and dropped.\n");
}

// Splits at the last colon, so "localhost:9000" gives host "localhost" and port 9000. A port that
// is not a number reads as 0 and is refused, like anything above 65535.
bool ParseTarget(const std::string& text, Options& o) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    o.targetHost = text.substr(0, colon);
    o.targetPort = std::atoi(text.c_str() + colon + 1);
    return o.targetPort > 0 && o.targetPort < 65536;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        // Every option past this point takes a value, so an option standing last on the line is an
        // error.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "lossy-proxy: missing value for %s (see --help)\n", arg.c_str());
            return 2;
        }
        std::string v = argv[++i];
        if (arg == "--listen") o.listenPort = std::atoi(v.c_str());
        else if (arg == "--bind") o.bind = v;
        else if (arg == "--target") { if (!ParseTarget(v, o)) { std::fprintf(stderr, "lossy-proxy: bad target %s\n", v.c_str()); return 2; } }
        else if (arg == "--drop") o.drop = std::atof(v.c_str());
        else if (arg == "--delay-ms") o.delayMs = std::atoi(v.c_str());
        else if (arg == "--jitter-ms") o.jitterMs = std::atoi(v.c_str());
        else if (arg == "--reorder") o.reorder = std::atof(v.c_str());
        else if (arg == "--seed") o.seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        else {
            std::fprintf(stderr, "lossy-proxy: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (o.listenPort < 0 || o.targetPort < 0) {
        std::fprintf(stderr, "lossy-proxy: --listen and --target are required (see --help)\n");
        return 2;
    }

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(o.targetPort));
    {
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        // No service name is passed, so the result carries only an address; the port was set
        // above. The hints limit the answer to IPv4, which the cast to sockaddr_in below relies
        // on.
        if (getaddrinfo(o.targetHost.c_str(), nullptr, &hints, &res) != 0 || !res) {
            std::fprintf(stderr, "lossy-proxy: cannot resolve %s\n", o.targetHost.c_str());
            return 1;
        }
        target.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
        freeaddrinfo(res);
    }

    int listener = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(o.listenPort));
    inet_pton(AF_INET, o.bind.c_str(), &local.sin_addr);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::fprintf(stderr, "lossy-proxy: cannot bind %s:%d: %s\n", o.bind.c_str(), o.listenPort, std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof local;
    // Reads the bound address back, so the line printed next shows the real port when 0 was asked
    // for.
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &len);
    std::fprintf(stderr, "lossy-proxy: listening on %s:%d -> %s:%d (drop %.3f, delay %d ms, jitter %d ms, reorder %.3f, seed %u)\n",
                 o.bind.c_str(), ntohs(local.sin_port), o.targetHost.c_str(), o.targetPort, o.drop, o.delayMs, o.jitterMs, o.reorder, o.seed);
    std::fflush(stderr);

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    // One generator serves every decision. The same seed gives the same run of numbers, but which
    // datagram gets which number still depends on arrival order.
    std::mt19937 random(o.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    std::map<std::uint64_t, Session> sessions;  // key: client address and port
    std::map<int, std::uint64_t> byUpstream;
    std::uint64_t order = 0, forwarded = 0, dropped = 0, reordered = 0;

    // Decides the fate of one datagram; a null `to` means the socket is connected. Draws lie in
    // [0, 1), so a drop of 0 loses nothing and a drop of 1 loses everything.
    auto schedule = [&](int sock, const sockaddr_in* to, const char* data, std::size_t size) {
        if (unit(random) < o.drop) {
            dropped++;
            return;
        }
        // With a delay of 20, a jitter of 10 and a draw of 0.5 this gives 25 ms.
        double delay = o.delayMs + (o.jitterMs > 0 ? unit(random) * o.jitterMs : 0);
        // With a delay of 20 the extra hold is 45 to 55 ms, on top of the delay already worked
        // out.
        if (unit(random) < o.reorder) {
            // Held back long enough for the next datagrams to overtake it.
            delay += 2.0 * o.delayMs + 5.0 + unit(random) * 10.0;
            reordered++;
        }
        // Counting in microseconds keeps the fraction of a millisecond that the jitter draw
        // produces.
        Pending p{Clock::now() + std::chrono::microseconds(static_cast<long long>(delay * 1000)), order++, sock, to ? *to : sockaddr_in{}, to != nullptr,
                  std::vector<char>(data, data + size)};
        pending.push(std::move(p));
    };

    // Larger than any UDP payload over IPv4, so no datagram is cut short.
    std::vector<char> buffer(65536);
    while (!stopRequested) {
        // Waiting at most 50 ms bounds how long a stop request can go unnoticed, even with no
        // traffic.
        int timeout = 50;
        if (!pending.empty()) {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pending.top().due - Clock::now()).count();
            // An overdue datagram gives a negative wait, which poll would take as no time limit,
            // so it is raised to 0.
            timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(wait, 50)));
        }
        // Rebuilt on each pass because sessions may have been added. Slot 0 must stay the
        // listener, as the reading code below counts on it.
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (auto& [key, s] : sessions) fds.push_back({s.upstream, POLLIN, 0});
        poll(fds.data(), fds.size(), timeout);

        if (fds[0].revents & POLLIN) {
            for (;;) {
                sockaddr_in from{};
                socklen_t fromLen = sizeof from;
                ssize_t n = recvfrom(listener, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
                // Ends the drain once the socket has nothing left. A result of 0 is an empty
                // datagram, which is valid and is forwarded too.
                if (n < 0) break;
                // The 32-bit address moves up 16 bits to leave room for the port, so two clients
                // never share a key.
                std::uint64_t key = (static_cast<std::uint64_t>(from.sin_addr.s_addr) << 16) | ntohs(from.sin_port);
                auto it = sessions.find(key);
                if (it == sessions.end()) {
                    Session s;
                    s.client = from;
                    s.upstream = socket(AF_INET, SOCK_DGRAM, 0);
                    if (s.upstream < 0 || connect(s.upstream, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) continue;
                    it = sessions.emplace(key, s).first;
                    byUpstream[s.upstream] = key;
                }
                schedule(it->second.upstream, nullptr, buffer.data(), static_cast<std::size_t>(n));
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Both maps are filled together when a session is made, so the lookup finds an entry
            // for any socket in the poll list.
            const Session& s = sessions[byUpstream[fds[i].fd]];
            for (;;) {
                ssize_t n = recv(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n < 0) break;
                // Replies go out through the listener, so the client sees them come from the
                // address it sent to.
                schedule(listener, &s.client, buffer.data(), static_cast<std::size_t>(n));
            }
        }
        // Taken after the reads, so a datagram with no delay goes out in the pass that received
        // it.
        const auto now = Clock::now();
        while (!pending.empty() && pending.top().due <= now) {
            const Pending& p = pending.top();
            if (p.useTo)
                sendto(p.socket, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
            else
                send(p.socket, p.bytes.data(), p.bytes.size(), 0);
            forwarded++;
            // Must come last, since p refers to the element this removes.
            pending.pop();
        }
    }
    // Datagrams still queued at this point are not sent and count as neither forwarded nor
    // dropped.
    std::fprintf(stderr, "lossy-proxy: stopped; forwarded %llu, dropped %llu, reordered %llu, sessions %zu\n", static_cast<unsigned long long>(forwarded),
                 static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(reordered), sessions.size());
    for (auto& [key, s] : sessions) close(s.upstream);
    close(listener);
    return 0;
}
