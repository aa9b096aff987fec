// netbench: N simulated game clients in M rooms against an armorfall-relay. They join, write
// their properties, stream their tank's state at the send rate, send buffered and sequenced
// reliable calls, and leave and rejoin now and then. Reports messages per second, relay latency
// (sender's send to a receiver's delivery, one process clock) and the relay's CPU; optionally a
// raw ENet echo at the same client count and rate for comparison. Exits 1 if a client failed
// to join or a reliable call was lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/netservice/Client.h"
#include "platform/netservice/RawEnet.h"
#include "Attack.h"
#include "Support.h"

using namespace af::net;
using namespace netbench;

namespace {

struct Options {
    std::string relayHost = "127.0.0.1";
    int relayPort = 0;
    bool spawnRelay = false;
    int relayPid = 0;
    int clients = 64;
    int rooms = 4;
    int seconds = 10;
    int rate = 20;
    int threads = 0;
    int churnPercent = 1;  // of the clients, per second
    bool gameRecord = false;  // the game's tank record (hull, turret, barrel) instead of the short one
    bool json = false;
    int rampPerSecond = 0;        // 0: every client connects at once (a connect storm)
    bool attack = false;          // hostile clients from other addresses during the run
    int memoryAttackRooms = 0;    // only the memory attack, with this many rooms
    bool spreadAddresses = true;  // each client from its own loopback address
    bool echo = false;
    std::vector<std::string> relayArgs;
};

struct Totals {
    std::uint64_t streamsReceived = 0, rpcsReceived = 0, messagesReceived = 0, messagesSent = 0;
    std::uint64_t reliableSent = 0, reliableLost = 0, joinFailures = 0, joins = 0, rejoins = 0, disconnects = 0;
};

constexpr std::int32_t kRoundController = 7;

class BenchClient final : public ClientListener, public NetView {
public:
    enum class Phase { Idle, Connecting, Lobby, Joining, InRoom, Leaving, Failed };

    BenchClient(int index, std::string room, bool creator, const Options& o, Histogram& latency, Histogram& callLatency, Totals& totals)
        : index(index), room(std::move(room)), creator(creator), options(o), latency(latency), callLatency(callLatency), totals(totals) {
        client.AddListener(this);
        client.SetInstantiateHook([this](const InstantiateInfo& info) { client.RegisterView(info.viewId, this); });
        client.SetDestroyHook([this](std::int32_t id) { client.UnregisterView(id); });
        client.RegisterView(kRoundController, this);
    }

    void Start() {
        ConnectSettings s;
        s.host = options.relayHost;
        s.port = static_cast<std::uint16_t>(options.relayPort);
        s.sendRate = options.rate;
        s.timeoutMs = 15000;
        // One address per player, as on the internet (127.1.0.1, 127.1.0.2, ...).
        if (options.spreadAddresses) s.localAddress = "127.1." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
        phase = Phase::Connecting;
        startUs = NowUs();
        client.Connect(s, "1.0");
    }
    void Update(std::int64_t nowUs) {
        client.Update();
        if (phase == Phase::Joining && retryAtUs && nowUs >= retryAtUs) {
            retryAtUs = 0;
            TryEnter();
        }
        if (phase != Phase::InRoom || !measuring) return;
        if (nowUs >= nextReliableUs) {
            nextReliableUs = nowUs + 1000000;
            client.Rpc(kRoundController, "Seq", RpcTarget::Others, {std::int32_t{++sequence}, static_cast<std::int32_t>(nowUs)});
            totals.reliableSent++;
        }
        if (client.IsMasterClient() && nowUs >= nextRoomWriteUs) {
            nextRoomWriteUs = nowUs + 2000000;
            client.SetRoomProperties({{"PropertyRoundDuration", static_cast<float>(300 - nowUs / 1000000)}});
        }
    }
    void Churn() {
        if (phase == Phase::InRoom && client.LeaveRoom()) {
            phase = Phase::Leaving;
            totals.rejoins++;
        }
    }
    bool InRoom() const { return phase == Phase::InRoom; }
    bool Failed() const { return phase == Phase::Failed; }
    bool Settled() const { return phase == Phase::InRoom || phase == Phase::Failed; }
    void Measure(bool on, std::int64_t nowUs) {
        measuring = on;
        nextReliableUs = nowUs + (index % 1000) * 1000;
        nextRoomWriteUs = nowUs;
    }
    ClientStats Stats() const { return client.Stats(); }
    void Stop() { client.Disconnect(); }

    // ClientListener
    void OnConnectedToServer() override {}
    void OnJoinedLobby() override {
        if (phase == Phase::Connecting) TryEnter();
        else if (phase == Phase::Leaving) TryEnter();
    }
    void OnConnectionFailed(const std::string& cause) override { Fail("connection failed: " + cause); }
    void OnDisconnected(const std::string& cause) override {
        if (phase != Phase::Idle) totals.disconnects++;
        if (!stopping) Fail("disconnected: " + cause);
    }
    void OnJoinedRoom() override {
        if (firstJoinUs == 0) firstJoinUs = NowUs();
        phase = Phase::InRoom;
        totals.joins++;
        lastSeq.clear();
        client.SetLocalPlayerProperties({{"PropertyPlayerTeam", std::int32_t{index % 2}}, {"PropertyTankNameKey", std::string("T34")}, {"PropertyPlayerPrepare", false},
                                         {"PropertyPlayerName", std::string("Player") + std::to_string(1000 + index % 9000)}, {"PropertyAllySpawnPointIndex", std::int32_t{1}}});
        tank = client.Instantiate("Prefabs/Tanks/T34");
        client.Rpc(kRoundController, "AddPlayerToList", RpcTarget::AllBuffered, {tank});
        client.Rpc(tank, "SetBotHealthIndicator", RpcTarget::OthersBuffered, {std::string("Player1234")});
        client.Rpc(tank, "SetMaxValueHealth", RpcTarget::OthersBuffered, {150.0f});
        client.SetLocalPlayerProperties({{"PropertyPlayerPrepare", true}});
    }
    void OnCreateRoomFailed(FailCode code, const std::string&) override {
        if (code == FailCode::NameTaken) { creator = false; TryEnter(); }
        else Fail("create failed");
    }
    void OnJoinRoomFailed(FailCode code, const std::string& message) override {
        if (code == FailCode::NotFound && ++attempts < 200) {
            // Its creator is not there yet (still connecting in a storm): join or create, as a
            // game's matchmaking does; a name taken meanwhile sends it back to joining.
            creator = true;
            retryAtUs = NowUs() + 20000;
            return;
        }
        Fail("join failed: " + message);
    }

    // NetView
    void OnRemoteCall(std::string_view method, const ValueList& args, const RpcInfo& info) override {
        if (method != "Seq" || args.size() != 2) return;
        const std::int32_t seq = std::get<std::int32_t>(args[0]);
        callLatency.Add(static_cast<std::int32_t>(NowUs()) - std::get<std::int32_t>(args[1]));
        auto it = lastSeq.find(info.sender);
        if (it != lastSeq.end() && seq != it->second + 1) {
            totals.reliableLost += seq > it->second ? static_cast<std::uint64_t>(seq - it->second - 1) : 1;
            if (std::getenv("NETBENCH_DEBUG"))
                std::fprintf(stderr, "netbench: client %d (actor %d) got call %d after %d from actor %d at %.3f s\n", index, client.LocalActor(), seq, it->second, info.sender, NowUs() / 1e6);
        }
        lastSeq[info.sender] = seq;
    }
    void OnSerializeView(SerializationStream& stream, const StreamInfo&) override {
        if (stream.IsWriting()) {
            const float t = static_cast<float>(NowUs()) / 1e6f;
            stream.SendNext(NetVector3{t, 0, static_cast<float>(index)});
            stream.SendNext(NetRotation{0, 0, 0, 1});
            stream.SendNext(NetVector3{10, 0, 0});
            if (options.gameRecord) {
                // The turret's and the barrel's world rotations, as a networked tank writes them.
                stream.SendNext(NetRotation{0, 0.3826834f, 0, 0.9238795f});
                stream.SendNext(NetRotation{0.0436194f, 0.3826834f, 0, 0.9228442f});
            }
            stream.SendNext(std::int32_t(NowUs()));
            return;
        }
        const int fields = options.gameRecord ? 5 : 3;
        for (int i = 0; i < fields; ++i) stream.ReceiveNext();
        NetValue sent = stream.ReceiveNext();
        if (auto* us = std::get_if<std::int32_t>(&sent)) latency.Add(static_cast<std::int32_t>(NowUs()) - *us);
    }

    bool stopping = false;
    bool started = false;
    std::string failure;
    std::int64_t startUs = 0, firstJoinUs = 0;

private:
    void TryEnter() {
        phase = Phase::Joining;
        if (creator) {
            RoomOptions o;
            o.maxPlayers = (options.clients + options.rooms - 1) / options.rooms;
            o.customProperties = {{"PropertyAlliesAmount", std::int32_t{0}}, {"PropertyEnemiesAmount", std::int32_t{0}}, {"PropertyMapKey", std::string("Map_1")},
                                  {"PropertyAreaNumber", std::int32_t{0}}, {"PropertyStartRoundTimer", client.ServerTimestamp()}, {"PropertyRoundDuration", 300.0f}};
            o.lobbyProperties = {"PropertyAlliesAmount", "PropertyEnemiesAmount"};
            client.CreateRoom(room, o);
        } else {
            client.JoinRoom(room);
        }
    }
    void Fail(const std::string& why) {
        if (phase == Phase::Failed) return;
        phase = Phase::Failed;
        failure = why;
        totals.joinFailures++;
    }

    Client client;  // polled by its worker thread
    int index;
    std::string room;
    bool creator;
    const Options& options;
    Histogram& latency;
    Histogram& callLatency;
    Totals& totals;
    Phase phase = Phase::Idle;
    std::int32_t tank = 0;
    std::int32_t sequence = 0;
    std::unordered_map<std::int32_t, std::int32_t> lastSeq;
    std::int64_t retryAtUs = 0, nextReliableUs = 0, nextRoomWriteUs = 0;
    int attempts = 0;
    bool measuring = false;
};

void PrintHelp() {
    std::printf(
        "netbench: simulated game clients against an armorfall-relay\n"
        "\n"
        "usage: netbench (--relay HOST:PORT [--relay-pid PID] | --spawn-relay) [options]\n"
        "  --relay HOST:PORT  the relay to test\n"
        "  --relay-pid PID    the relay's process, for its CPU figures (/proc/PID/stat)\n"
        "  --spawn-relay      start build/bin/armorfall-relay on a free port, measure it, stop it\n"
        "  --clients N        simulated clients (default 64)\n"
        "  --rooms M          rooms they fill (default 4; room size is ceil(N/M))\n"
        "  --seconds S        measured seconds after everyone joined (default 10)\n"
        "  --rate HZ          state-stream sends per second per client (default 20)\n"
        "  --threads T        client threads (default: half the cores, at most 8)\n"
        "  --churn PERCENT    clients that leave and rejoin per second, in percent (default 1)\n"
        "  --game-record      stream the game's tank record (hull position, rotation, velocity; turret\n"
        "                     and barrel rotations) and its time stamp instead of the short record\n"
        "  --echo-baseline    also run a raw ENet echo with the same clients and rate\n"
        "  --relay-arg ARG    pass ARG to the spawned relay (repeat: --relay-arg --stream-batch-ms --relay-arg 5)\n"
        "  --connect-storm    every client connects at once (the default)\n"
        "  --ramp N           clients start connecting at N a second instead\n"
        "  --attack           during the run, one address floods hellos and half-open requests and\n"
        "                     another fills a room past its budgets (the honest figures show the cost)\n"
        "  --memory-attack R  only this: R rooms filled with 4,000 objects and 2,048 buffered calls\n"
        "                     each; prints the relay's RSS idle, full and after the rooms empty\n"
        "  --same-address     every client from 127.0.0.1 (default: one loopback address each)\n"
        "  --json             one JSON object instead of text\n"
        "  --help             this text\n"
        "Exits 1 if a client failed to join or a reliable call was lost, 2 on bad options.\n");
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "netbench: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") { PrintHelp(); return 0; }
        else if (arg == "--relay") {
            std::string v = value();
            auto colon = v.rfind(':');
            if (colon == std::string::npos) { std::fprintf(stderr, "netbench: --relay wants HOST:PORT\n"); return 2; }
            o.relayHost = v.substr(0, colon);
            o.relayPort = std::atoi(v.c_str() + colon + 1);
        }
        else if (arg == "--relay-pid") o.relayPid = std::atoi(value().c_str());
        else if (arg == "--spawn-relay") o.spawnRelay = true;
        else if (arg == "--clients") o.clients = std::atoi(value().c_str());
        else if (arg == "--rooms") o.rooms = std::atoi(value().c_str());
        else if (arg == "--seconds") o.seconds = std::atoi(value().c_str());
        else if (arg == "--rate") o.rate = std::atoi(value().c_str());
        else if (arg == "--threads") o.threads = std::atoi(value().c_str());
        else if (arg == "--churn") o.churnPercent = std::atoi(value().c_str());
        else if (arg == "--game-record") o.gameRecord = true;
        else if (arg == "--echo-baseline") o.echo = true;
        else if (arg == "--relay-arg") o.relayArgs.push_back(value());
        else if (arg == "--json") o.json = true;
        else if (arg == "--connect-storm") o.rampPerSecond = 0;
        else if (arg == "--ramp") o.rampPerSecond = std::atoi(value().c_str());
        else if (arg == "--attack") o.attack = true;
        else if (arg == "--memory-attack") o.memoryAttackRooms = std::atoi(value().c_str());
        else if (arg == "--same-address") o.spreadAddresses = false;
        else { std::fprintf(stderr, "netbench: unknown option %s (see --help)\n", arg.c_str()); return 2; }
    }
    if (o.clients < 1 || o.rooms < 1 || o.rooms > o.clients || o.seconds < 1 || o.rate < 1 || o.rate > 100 || (!o.spawnRelay && o.relayPort <= 0)) {
        std::fprintf(stderr, "netbench: need --relay HOST:PORT or --spawn-relay, clients >= rooms >= 1, rate 1..100 (see --help)\n");
        return 2;
    }
    if (o.threads <= 0) o.threads = static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency() / 2, 1u, 8u));
    af::Log::SetMinimumLevel(af::LogLevel::Error);

    std::string relayLog;
    pid_t spawned = 0;
    if (o.spawnRelay) {
        spawned = SpawnRelay(o.clients + 64 + (o.attack ? 256 : 0) + o.memoryAttackRooms, o.relayArgs, o.relayPort, relayLog);
        if (spawned <= 0) { std::fprintf(stderr, "netbench: could not start armorfall-relay\n"); return 1; }
        o.relayPid = spawned;
        o.relayHost = "127.0.0.1";
    }
    auto stopRelay = [&] {
        if (spawned <= 0) return;
        kill(spawned, SIGTERM);
        int status = 0;
        waitpid(spawned, &status, 0);
        unlink(relayLog.c_str());
        spawned = 0;
    };

    if (o.memoryAttackRooms > 0) {
        if (o.relayPid <= 0) { std::fprintf(stderr, "netbench: --memory-attack needs --relay-pid or --spawn-relay\n"); return 2; }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const MemoryFigures m = RunMemoryAttack(o.relayHost, o.relayPort, o.relayPid, o.memoryAttackRooms, "127.0.0.3");
        stopRelay();
        std::printf(o.json ? "{\"memoryAttackRooms\": %d, \"messagesSent\": %llu, \"rssIdleKb\": %ld, \"rssFullKb\": %ld, \"rssEmptiedKb\": %ld}\n"
                           : "netbench: memory attack, %d rooms, %llu messages sent: relay RSS idle %ld KiB, full %ld KiB, after the rooms emptied %ld KiB\n",
                    m.rooms, static_cast<unsigned long long>(m.sent), m.idleKb, m.fullKb, m.emptiedKb);
        return m.fullKb > 0 && m.emptiedKb > 0 ? 0 : 1;
    }

    Attack attack;
    if (o.attack) {
        AttackOptions a;
        a.host = o.relayHost;
        a.port = o.relayPort;
        attack.Start(a);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the flood is under way before the honest players come
    }

    // Clients, spread over the worker threads; client k of a room creates it when k is 0.
    const int threads = o.threads;
    std::vector<Histogram> histograms(static_cast<std::size_t>(threads)), callHistograms(static_cast<std::size_t>(threads));
    std::vector<Totals> totals(static_cast<std::size_t>(threads));
    std::vector<std::vector<std::unique_ptr<BenchClient>>> groups(static_cast<std::size_t>(threads));
    for (int i = 0; i < o.clients; ++i) {
        const int t = i % threads;
        const int room = i % o.rooms;
        groups[static_cast<std::size_t>(t)].push_back(std::make_unique<BenchClient>(i, "bench_" + std::to_string(room), i < o.rooms, o,
                                                                                   histograms[static_cast<std::size_t>(t)], callHistograms[static_cast<std::size_t>(t)], totals[static_cast<std::size_t>(t)]));
    }

    enum class Stage { Joining, Measuring, Stopping, Done };
    std::atomic<Stage> stage{Stage::Joining};
    std::atomic<int> settled{0}, failedToJoin{0};
    std::atomic<std::int64_t> measureStartUs{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            auto& mine = groups[static_cast<std::size_t>(t)];
            // A joiner that finds no room yet retries until its room's creator has made it. In a
            // connect storm everyone starts at once; with --ramp, client i starts at i / N seconds.
            const std::int64_t rampStart = NowUs();
            auto startDue = [&](std::int64_t now) {
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    if (mine[k]->started) continue;
                    const std::int64_t global = static_cast<std::int64_t>(k) * threads + t;
                    if (o.rampPerSecond > 0 && now - rampStart < global * 1000000 / o.rampPerSecond) continue;
                    mine[k]->started = true;
                    mine[k]->Start();
                }
            };
            startDue(rampStart);
            bool counted = false;
            bool measuring = false;
            std::int64_t lastChurnSecond = -1;
            while (stage != Stage::Done) {
                const std::int64_t now = NowUs();
                if (o.rampPerSecond > 0) startDue(now);
                for (auto& c : mine) c->Update(now);
                if (!counted && std::all_of(mine.begin(), mine.end(), [](auto& c) { return c->Settled(); })) {
                    counted = true;
                    int failed = 0;
                    for (auto& c : mine) failed += c->Failed();
                    failedToJoin += failed;
                    settled++;
                }
                if (stage == Stage::Measuring && !measuring) {
                    measuring = true;
                    for (auto& c : mine) c->Measure(true, now);
                }
                if (measuring && o.churnPercent > 0) {
                    const std::int64_t second = (now - measureStartUs) / 1000000;
                    if (second != lastChurnSecond && second > 0) {
                        lastChurnSecond = second;
                        const int every = std::max(1, 100 / o.churnPercent);
                        for (std::size_t k = 0; k < mine.size(); ++k)
                            if ((static_cast<std::int64_t>(k) * threads + t + second) % every == 0) mine[k]->Churn();
                    }
                }
                if (stage == Stage::Stopping) {
                    for (auto& c : mine) { c->stopping = true; c->Stop(); }
                    const std::int64_t until = NowUs() + 300000;
                    while (NowUs() < until) for (auto& c : mine) c->Update(NowUs());
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    const auto joinDeadline = Clock::now() + std::chrono::seconds(30 + o.clients / 50 + (o.rampPerSecond > 0 ? o.clients / o.rampPerSecond : 0));
    while (settled < threads && Clock::now() < joinDeadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool allSettled = settled == threads;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // buffered calls and first streams settle

    // Measured phase.
    const std::string stat = "/proc/" + std::to_string(o.relayPid) + "/stat";
    std::vector<ClientStats> before;
    for (auto& g : groups) for (auto& c : g) before.push_back(c->Stats());
    for (auto& h : histograms) h = Histogram{};
    for (auto& h : callHistograms) h = Histogram{};
    const CpuSample cpu0 = o.relayPid ? ReadCpu(stat) : CpuSample{};
    const auto t0 = Clock::now();
    measureStartUs = NowUs();
    stage = Stage::Measuring;
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const CpuSample cpu1 = o.relayPid ? ReadCpu(stat) : CpuSample{};
    std::vector<ClientStats> after;
    for (auto& g : groups) for (auto& c : g) after.push_back(c->Stats());  // racy reads of counters, good enough
    stage = Stage::Stopping;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    stage = Stage::Done;
    for (auto& w : workers) w.join();

    Histogram latency, callLatency;
    Totals sum;
    for (int t = 0; t < threads; ++t) {
        latency.Merge(histograms[static_cast<std::size_t>(t)]);
        callLatency.Merge(callHistograms[static_cast<std::size_t>(t)]);
        const Totals& x = totals[static_cast<std::size_t>(t)];
        sum.reliableSent += x.reliableSent;
        sum.reliableLost += x.reliableLost;
        sum.joinFailures += x.joinFailures;
        sum.joins += x.joins;
        sum.rejoins += x.rejoins;
    }
    std::uint64_t received = 0, sent = 0, streams = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        received += after[i].messagesReceived - before[i].messagesReceived;
        sent += after[i].messagesSent - before[i].messagesSent;
        streams += after[i].streamsReceived - before[i].streamsReceived;
    }
    std::string firstFailure;
    for (auto& g : groups) for (auto& c : g) if (c->Failed() && firstFailure.empty()) firstFailure = c->failure;
    double relayCpu = -1;
    if (cpu0.ok && cpu1.ok) relayCpu = 100.0 * (cpu1.seconds - cpu0.seconds) / elapsed;

    // Time from starting to connect to being in the room, over the clients that joined.
    std::vector<double> joinMs;
    for (auto& g : groups)
        for (auto& c : g)
            if (c->firstJoinUs > 0) joinMs.push_back(static_cast<double>(c->firstJoinUs - c->startUs) / 1000.0);
    std::sort(joinMs.begin(), joinMs.end());
    auto joinAt = [&](double p) { return joinMs.empty() ? 0.0 : joinMs[std::min(joinMs.size() - 1, static_cast<std::size_t>(p * static_cast<double>(joinMs.size())))]; };
    const long relayRssKb = o.relayPid > 0 ? ReadRssKb(o.relayPid) : -1;
    attack.Stop();
    stopRelay();
    EchoResult echo;
    if (o.echo) echo = RunEcho(o.clients, o.rate, o.threads, std::max(3, o.seconds / 2));

    const bool ok = allSettled && failedToJoin == 0 && sum.joinFailures == 0 && sum.reliableLost == 0;
    const double per1000 = relayCpu >= 0 ? relayCpu * 1000.0 / o.clients : -1;
    if (o.json) {
        std::printf("{\"clients\": %d, \"rooms\": %d, \"roomSize\": %d, \"seconds\": %.1f, \"rate\": %d, \"threads\": %d, \"joins\": %llu, \"rejoins\": %llu, \"joinFailures\": %llu, "
                    "\"reliableSent\": %llu, \"reliableLost\": %llu, \"messagesReceivedPerSecond\": %.0f, \"messagesSentPerSecond\": %.0f, \"streamsReceivedPerSecond\": %.0f, "
                    "\"latencyP50Ms\": %.3f, \"latencyP99Ms\": %.3f, \"callLatencyP50Ms\": %.3f, \"callLatencyP99Ms\": %.3f, \"relayCpuPercent\": %.1f, \"relayCpuPercentPer1000Clients\": %.1f",
                    o.clients, o.rooms, (o.clients + o.rooms - 1) / o.rooms, elapsed, o.rate, threads, (unsigned long long)sum.joins, (unsigned long long)sum.rejoins,
                    (unsigned long long)sum.joinFailures, (unsigned long long)sum.reliableSent, (unsigned long long)sum.reliableLost, received / elapsed, sent / elapsed,
                    streams / elapsed, latency.PercentileMs(0.5), latency.PercentileMs(0.99), callLatency.PercentileMs(0.5), callLatency.PercentileMs(0.99), relayCpu, per1000);
        if (o.echo)
            std::printf(", \"echo\": {\"clients\": %d, \"rttP50Ms\": %.3f, \"rttP99Ms\": %.3f, \"echoesPerSecond\": %.0f, \"lost\": %llu, \"serverCpuPercent\": %.1f}", echo.clients, echo.p50,
                        echo.p99, echo.perSecond, (unsigned long long)echo.lost, echo.cpuPercent);
        std::printf(", \"joinMsP50\": %.1f, \"joinMsP99\": %.1f, \"joinMsMax\": %.1f, \"relayRssKb\": %ld", joinAt(0.5), joinAt(0.99), joinAt(1.0), relayRssKb);
        if (o.attack) std::printf(", \"attack\": \"%s\"", attack.Summary().c_str());
        std::printf(", \"ok\": %s}\n", ok ? "true" : "false");
    } else {
        std::printf("netbench: %d clients in %d rooms (size %d), %d Hz streams, %.1f s measured, %d client threads\n", o.clients, o.rooms, (o.clients + o.rooms - 1) / o.rooms, o.rate,
                    elapsed, threads);
        std::printf("  joins %llu (rejoins %llu), join failures %llu, reliable calls sent %llu, lost %llu\n", (unsigned long long)sum.joins, (unsigned long long)sum.rejoins,
                    (unsigned long long)sum.joinFailures, (unsigned long long)sum.reliableSent, (unsigned long long)sum.reliableLost);
        std::printf("  messages: %.0f/s sent by clients, %.0f/s received (%.0f state records/s within them)\n", sent / elapsed, received / elapsed, streams / elapsed);
        std::printf("  relay latency, send to delivery: state streams p50 %.3f ms, p99 %.3f ms; reliable calls p50 %.3f ms, p99 %.3f ms\n", latency.PercentileMs(0.5),
                    latency.PercentileMs(0.99), callLatency.PercentileMs(0.5), callLatency.PercentileMs(0.99));
        if (relayCpu >= 0) std::printf("  relay CPU: %.1f %% of a core, %.1f %% per 1,000 clients\n", relayCpu, per1000);
        if (o.echo)
            std::printf("  raw ENet echo, %d clients at %d Hz: round trip p50 %.3f ms, p99 %.3f ms, %.0f echoes/s, lost %llu, server CPU %.1f %%\n", echo.clients, o.rate, echo.p50,
                        echo.p99, echo.perSecond, (unsigned long long)echo.lost, echo.cpuPercent);
        std::printf("  joining (connect to in the room): p50 %.1f ms, p99 %.1f ms, max %.1f ms (%s); relay RSS at the end %ld KiB\n", joinAt(0.5), joinAt(0.99), joinAt(1.0),
                    o.rampPerSecond > 0 ? ("ramped at " + std::to_string(o.rampPerSecond) + "/s").c_str() : "all at once", relayRssKb);
        if (o.attack) std::printf("  attack: %s\n", attack.Summary().c_str());
        if (!firstFailure.empty()) std::printf("  first failure: %s\n", firstFailure.c_str());
        std::printf("  %s\n", ok ? "ok" : "FAILED");
    }
    return ok ? 0 : 1;
}
