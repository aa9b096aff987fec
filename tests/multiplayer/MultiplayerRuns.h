#pragma once
// Players of an online battle in one test process: each its own game run (engine, services,
// save folder) with the multiplayer service; the first hosts the relay inside its run on a free
// loopback port and the others connect to it. Pumped together, frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "game/app/GameRuntime.h"
#include "game/app/SimCommand.h"
#include "game/data/PlayerData.h"
#include "game/multiplayer/MultiplayerScenes.h"
#include "game/multiplayer/MultiplayerService.h"
#include "platform/engine/Engine.h"

namespace mptest {

struct RunSettings {
    int countdown = 60;
    float round = 300;
    float readyTimeout = 10;
    int connectTimeoutMs = 8000;
};

class Player {
public:
    // `relayPort` empty: this run hosts the relay.
    Player(std::uint64_t seed, Tank::AllyType side, std::optional<std::uint16_t> relayPort, RunSettings s = {}) {
        folder = app::MakeScratchFolder();
        const std::filesystem::path nav = std::filesystem::temp_directory_path() / "af-mp-test-navcache";
        app::LinkNavCache(folder, nav);
        runtime = std::make_unique<app::GameRuntime>(app::RuntimeOptions{
            .dataFolder = folder, .assetFolder = ARMORFALL_TEST_ASSETS, .seed = seed, .fixedFrameTime = 0});
        MultiplayerSettings settings;
        if (relayPort) {
            settings.relay.relay = mp::RelayAddress{"127.0.0.1", *relayPort};
        } else {
            settings.hostBind = "127.0.0.1";
            settings.hostPort = 0;
        }
        settings.matchmakingSeconds = s.countdown;
        settings.roundSeconds = s.round;
        settings.readyTimeoutSeconds = s.readyTimeout;
        settings.connectTimeoutMs = s.connectTimeoutMs;
        service = &Engine().AddService<MultiplayerService>(settings);
        InstallMultiplayer(Engine());
        Engine().AddSceneLoadedListener([this](af::Engine&) { ++sceneLoads; });
        PlayerData& record = runtime->Record();
        record.currentGameMode = GameMode::Multiplayer;
        record.currentPlayerAlly = side;
    }
    ~Player() {
        runtime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    af::Engine& Engine() { return runtime->Engine(); }
    PlayerData& Record() { return runtime->Record(); }
    af::net::Client& Client() { return service->Client(); }
    void Lobby() { Engine().LoadScene(MultiplayerLobbyScene); }
    std::uint16_t Port() const { return service->HostedPort(); }

    std::filesystem::path folder;
    std::unique_ptr<app::GameRuntime> runtime;
    MultiplayerService* service = nullptr;
    int sceneLoads = 0;
};

// Frames of 0.02 s for every run, on the wall clock (the streams and the relay keep real
// time), until `done` holds; false after `seconds`.
inline bool PumpUntil(const std::vector<Player*>& runs, const std::function<bool()>& done, double seconds = 10) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    auto next = Clock::now();
    while (Clock::now() < until) {
        for (Player* r : runs) r->Engine().Frame(0.02);
        if (done()) return true;
        next += std::chrono::milliseconds(20);
        if (next > Clock::now())
            std::this_thread::sleep_until(next);
        else
            next = Clock::now();
    }
    return false;
}

inline void PumpFor(const std::vector<Player*>& runs, double seconds) {
    PumpUntil(runs, [] { return false; }, seconds);
}

}  // namespace mptest
