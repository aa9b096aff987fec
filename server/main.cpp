// armorfall-relay: the multiplayer relay server (platform/netservice's RelayServer + options).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/engine/Log.h"
#include "platform/netservice/Protocol.h"
#include "platform/netservice/RelayServer.h"

#ifndef ARMORFALL_VERSION
#define ARMORFALL_VERSION "unknown"
#endif

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested.store(true); }

void PrintHelp() {
    std::printf(
        "armorfall-relay: the Armorfall multiplayer relay server (UDP, ENet)\n"
        "\n"
        "usage: armorfall-relay [options]\n"
        "  --port N               UDP port to listen on (default 5055; 0 picks a free one)\n"
        "  --bind ADDRESS         address to bind (default 127.0.0.1; 0.0.0.0 for all)\n"
        "  --max-rooms N          rooms this server holds at most (default 1000)\n"
        "  --max-players N        upper bound of a room's maximum player count (default 64)\n"
        "  --max-peers N          connections at most (default 4000, ENet caps at 4095)\n"
        "  --max-message-bytes N  largest client datagram accepted (default 8192)\n"
        "  --max-properties N     keys per room or player property table (default 64)\n"
        "  --max-buffered N       buffered calls kept per room (default 2048)\n"
        "  --flood-rate N         messages per second a client may send (default 600)\n"
        "  --flood-burst N        messages a client may send at once (default 1200)\n"
        "  --stream-batch-ms N    state streams of a room gathered this long per packet (default 10; 0 off)\n"
        "  --status-seconds N     seconds between status lines in the log (default 60)\n"
        "  --max-peers-per-address N  connections from one IP address (default 64)\n"
        "  --max-handshakes N     connection handshakes under way at once (default 1024)\n"
        "  --max-handshakes-per-address N  of them from one IP address (default 32)\n"
        "  --room-bytes N         a room's snapshot budget in bytes (default 262144)\n"
        "  --player-bytes N       a player's budget in bytes (default 131072)\n"
        "  --total-room-mb N      all rooms' budget in MiB (default 256)\n"
        "  --lobby-idle-seconds N a connection in no room this long is dropped (default 180)\n"
        "  --version              the relay's and its protocol's version\n"
        "  --help                 this text\n"
        "\n"
        "Stops cleanly on SIGTERM or SIGINT. Logs go to stderr; the first line names the port.\n");
}

bool ParseInt(const char* text, int& out, int lo, int hi) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || value < lo || value > hi) return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    af::net::RelayServerSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("armorfall-relay %s (protocol %u, hash %u)\n", ARMORFALL_VERSION, af::net::kProtocolVersion, af::net::ProtocolHash());
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "armorfall-relay: unknown option or missing value: %s (see --help)\n", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        int n = 0;
        bool ok = true;
        if (arg == "--port") { ok = ParseInt(value, n, 0, 65535); settings.port = static_cast<std::uint16_t>(n); }
        else if (arg == "--bind") settings.bind = value;
        else if (arg == "--max-rooms") ok = ParseInt(value, settings.relay.maxRooms, 1, 1000000);
        else if (arg == "--max-players") ok = ParseInt(value, settings.relay.maxPlayersPerRoom, 1, 255);
        else if (arg == "--max-peers") ok = ParseInt(value, settings.relay.maxPeers, 1, 4095);
        else if (arg == "--max-message-bytes") ok = ParseInt(value, settings.relay.maxMessageBytes, 64, 1 << 20);
        else if (arg == "--max-properties") ok = ParseInt(value, settings.relay.maxPropertiesPerTable, 1, 256);
        else if (arg == "--max-buffered") ok = ParseInt(value, settings.relay.maxBufferedCallsPerRoom, 0, 1 << 20);
        else if (arg == "--flood-rate") ok = ParseInt(value, settings.relay.floodMessagesPerSecond, 1, 1 << 24);
        else if (arg == "--flood-burst") ok = ParseInt(value, settings.relay.floodBurst, 1, 1 << 24);
        else if (arg == "--stream-batch-ms") ok = ParseInt(value, settings.relay.streamBatchMs, 0, 1000);
        else if (arg == "--status-seconds") ok = ParseInt(value, settings.statusIntervalSeconds, 1, 86400);
        else if (arg == "--max-peers-per-address") ok = ParseInt(value, settings.relay.maxPeersPerAddress, 1, 4095);
        else if (arg == "--max-handshakes") ok = ParseInt(value, settings.relay.maxHandshakes, 1, 4095);
        else if (arg == "--max-handshakes-per-address") ok = ParseInt(value, settings.relay.maxHandshakesPerAddress, 1, 4095);
        else if (arg == "--room-bytes") ok = ParseInt(value, settings.relay.maxRoomSnapshotBytes, 4096, 8 << 20);
        else if (arg == "--player-bytes") ok = ParseInt(value, settings.relay.maxPlayerBytes, 1024, 8 << 20);
        else if (arg == "--total-room-mb") { ok = ParseInt(value, n, 1, 65536); settings.relay.maxTotalRoomBytes = static_cast<std::int64_t>(n) << 20; }
        else if (arg == "--lobby-idle-seconds") { ok = ParseInt(value, n, 1, 86400); settings.relay.lobbyIdleTimeoutMs = n * 1000; }
        else {
            std::fprintf(stderr, "armorfall-relay: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "armorfall-relay: bad value '%s' for %s\n", value, arg.c_str());
            return 2;
        }
    }

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    af::net::RelayServer server(settings);
    std::string error;
    if (!server.Start(error)) {
        af::Log::Error("relay: " + error);
        return 1;
    }
    af::Log::Info("relay: listening on " + settings.bind + ":" + std::to_string(server.Port()) + " (max rooms " + std::to_string(settings.relay.maxRooms) + ")");
    std::fflush(stderr);
    server.Run(stopRequested);
    af::Log::Info("relay: shut down");
    return 0;
}
