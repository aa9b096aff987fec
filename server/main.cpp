// armorfall-relay: the multiplayer relay server (platform/netservice's RelayServer, with its
// settings from the option table in RelayOptions.h: command line and configuration file).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/engine/App.h"
#include "platform/engine/Log.h"
#include "platform/netservice/RelayServer.h"
#include "server/JournalLog.h"
#include "server/RelayOptions.h"

namespace {

// Atomic because the signal handler writes it while the server's loop is running; setting a flag
// is about all a handler may safely do, so the shutdown itself happens in main.
std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested.store(true); }

} // namespace

int main(int argc, char** argv) {
    relay::CommandLine line;
    std::string error;
    bool usage = false;
    // On failure `usage` picks the exit code: 2 for a wrong command line, 78 for a faulty file.
    if (!relay::ParseCommandLine(argc, argv, line, error, usage)) {
        std::fprintf(stderr, "armorfall-relay: %s\n", error.c_str());
        return usage ? 2 : 78;  // 78: a configuration fault, as sysexits.h and systemd name it
    }
    switch (line.action) {
    case relay::CommandLine::Action::Help: std::fputs(relay::HelpText().c_str(), stdout); return 0;
    case relay::CommandLine::Action::Version: std::printf("armorfall-relay %s\n", af::App::Version); return 0;
    case relay::CommandLine::Action::PrintConfig: std::fputs(relay::ConfigText(line.settings).c_str(), stdout); return 0;
    // The file was already parsed by ParseCommandLine, so getting here means that it had no
    // faults.
    case relay::CommandLine::Action::CheckConfig: std::printf("%s: ok\n", line.configFile.c_str()); return 0;
    case relay::CommandLine::Action::Serve: break;
    }
    const af::net::RelayServerSettings& settings = line.settings;

    relay::UseJournalWhenThere();
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // Without this, writing to a connection that the peer has closed could kill the whole process;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    af::net::RelayServer server(settings);
    if (!server.Start(error)) {
        af::Log::Error("relay: " + error);
        return 1;
    }
    // The port comes from the started server, not from the settings, so this line has to follow
    // Start.
    af::Log::Info("relay: listening on " + settings.bind + ":" + std::to_string(server.Port()) + " (max rooms " + std::to_string(settings.relay.maxRooms) + ")");
    std::fflush(stderr);
    server.Run(stopRequested);
    af::Log::Info("relay: shut down");
    return 0;
}
