// The relay under bad input and bad networks: malformed datagrams, protocol mismatch, limits,
// a clean shutdown, and reliable delivery in order through the lossy proxy.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <random>

#include "RawClient.h"

namespace af::net::test {
namespace {

TEST(NetRobustness, MalformedDatagramsAreDroppedAndTheRelayServesOn) {
    Relay relay;
    TestClient a;
    EnterRoom({}, a, relay.port, "sturdy", true);

    RawClient junk;
    // The hello goes first because the relay answers messages from a peer that skipped it in
    // another way, as the handshake test below shows with JoinRoom; the junk here has to get as
    // far as the decoder.
    ASSERT_TRUE(junk.Hello(relay.port));
    std::mt19937 random(7);
    junk.SendBytes({250, 1, 2, 3});                         // unknown message id
    // Two 0xFF bytes read as a length give 65535 in either byte order, with a single byte left in
    // the datagram.
    junk.SendBytes({JoinRoom::kId, 0xFF, 0xFF, 'a'});       // length past the end
    junk.SendBytes({Rpc::kId, 1, 0, 0, 0, 1, 0, 'X', 9});   // target out of range, truncated
    for (int i = 0; i < 5; ++i) {
        // The size runs from 1 to 40, never 0, so the write to bytes[0] below is always in range.
        std::vector<std::uint8_t> bytes(1 + random() % 40);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // The first byte carries the message id. Forcing it into 1 to 15 keeps the noise on low
        // ids instead of spreading it over 0 to 255; the fixed generator seed gives the same bytes
        // in every run.
        bytes[0] = static_cast<std::uint8_t>(1 + random() % 15);
        junk.SendBytes(bytes);
    }
    // Plain UDP garbage at the port, outside ENet's framing.
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(relay.port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (int i = 0; i < 20; ++i) {
        char garbage[64];
        for (char& c : garbage) c = static_cast<char>(random());
        sendto(udp, garbage, sizeof garbage, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(udp);

    // The ping uses the connection that carried the malformed messages, so a pong shows that this
    // very peer was kept, not merely that the relay is still running.
    junk.Send(Ping{42});
    ASSERT_TRUE(junk.WaitFor<Pong>()) << "a peer under the malformed limit stays connected";
    EXPECT_TRUE(relay.LogContains("relay: dropped malformed datagram from peer")) << relay.Log();
    EXPECT_TRUE(relay.LogContains("unknown client message id 250"));

    TestClient b;
    EnterRoom({&a}, b, relay.port, "sturdy", false);
    EXPECT_EQ(b.client.PlayerList().size(), 2u);

    // Past the limit of malformed datagrams the peer is dropped.
    for (int i = 0; i < 20; ++i) junk.SendBytes({251});
    // The loop ends at the disconnect or after three seconds, whichever comes first, so the check
    // after it must look at the connection again to tell the two apart.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (junk.peer.Connected() && std::chrono::steady_clock::now() < until) junk.Poll(5);
    EXPECT_FALSE(junk.peer.Connected());
}

TEST(NetRobustness, AProtocolMismatchIsRefusedAtTheHandshake) {
    Relay relay;
    RawClient old;
    ASSERT_TRUE(old.peer.Connect("127.0.0.1", relay.port));
    // Flipping the lowest bit makes the hash differ while the version number still matches, so the
    // refusal has to come from comparing hashes.
    old.Send(Hello{kProtocolVersion, ProtocolHash() ^ 1u, "1.0"});
    ASSERT_TRUE(old.WaitFor<Refused>());
    EXPECT_NE(old.Find<Refused>()->reason.find("protocol mismatch"), std::string::npos);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (old.peer.Connected() && std::chrono::steady_clock::now() < until) old.Poll(5);
    EXPECT_FALSE(old.peer.Connected());

    RawClient rude;  // skips the hello
    ASSERT_TRUE(rude.peer.Connect("127.0.0.1", relay.port));
    // Only the transport connection exists at this point. No reply is waited for; the relay's log
    // is the evidence, read after 100 ms of polling.
    rude.Send(JoinRoom{"x"});
    rude.Poll(100);
    EXPECT_TRUE(relay.LogContains("JoinRoom before hello")) << relay.Log();
}

TEST(NetRobustness, LimitsAreSettings) {
    Relay relay({"--max-rooms", "1", "--max-players", "3", "--max-properties", "4", "--max-buffered", "2"});
    TestClient a, b;
    RoomOptions big;
    // One more than the 3 players the relay was started with, so this create must fail while the
    // next one, with exactly 3, goes through on the same connection.
    big.maxPlayers = 4;
    a.Connect(relay.port);
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client.InLobby(); }));
    a.client.CreateRoom("big", big);
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Has("create failed 6"); })) << "over the players-per-room bound";
    RoomOptions ok;
    ok.maxPlayers = 3;
    a.client.CreateRoom("one", ok);
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client.InRoom(); }));
    b.Connect(relay.port);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.client.InLobby(); }));
    b.client.CreateRoom("two", ok);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Has("create failed 5"); })) << "rooms per server";
    b.client.JoinRoom("one");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.client.InRoom(); }));

    // Five keys against a limit of 4. The first key would fit by itself, so its absence on b shows
    // that the update is refused whole and not cut down to the first four.
    a.client.SetRoomProperties({{"k1", 1}, {"k2", 2}, {"k3", 3}, {"k4", 4}, {"k5", 5}});
    PumpFor({&a, &b}, 100);
    EXPECT_FALSE(b.client.CurrentRoom()->customProperties.Has("k1"));
    EXPECT_TRUE(relay.LogContains("over the limit of 4 properties"));

    RecordingView view;
    a.client.RegisterView(7, &view);
    // With a pool of 2, calls 0 and 1 reach a, and calls 2 and 3 are neither kept nor passed on.
    for (int i = 0; i < 4; ++i) b.client.Rpc(7, "Buffered", RpcTarget::OthersBuffered, {std::int32_t{i}});
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return view.calls.size() == 2; }));
    // The wait above ends as soon as two calls are in; this extra time lets a wrongly forwarded
    // third one arrive before the count is checked again.
    PumpFor({&a, &b}, 100);
    EXPECT_EQ(view.calls.size(), 2u) << "calls past the room's pool are refused";
    EXPECT_TRUE(relay.LogContains("over the room's limit of 2 buffered calls"));
}

TEST(NetRobustness, SigtermShutsTheRelayDownCleanly) {
    Relay relay({"--status-seconds", "1"});
    TestClient a;
    EnterRoom({}, a, relay.port, "bye", true);
    // Slightly longer than the one-second status interval, so at least one status line is written
    // while a is in the room.
    PumpFor({&a}, 1100);
    EXPECT_EQ(relay.Stop(), 0);
    EXPECT_TRUE(relay.LogContains("relay: status peers 1, rooms 1, players 1")) << relay.Log();
    EXPECT_TRUE(relay.LogContains("relay: shut down"));
    // The client is not pumped while the relay stops, so it learns of the disconnect only here.
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Has("disconnected"); }));
    EXPECT_EQ(a.client.State(), ClientState::Disconnected);
}

TEST(NetRobustness, ReliableMessagesArriveInOrderThroughALossyNetwork) {
    Relay relay;
    ChildProcess proxy("lossy-proxy", {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(relay.port), "--drop", "0.1", "--delay-ms", "20", "--reorder", "0.05", "--seed", "3"},
                       "lossy-proxy: listening on 127.0.0.1");
    TestClient a, b;
    RecordingView va, vb;
    // Both views are registered before the clients enter the room, so the first call already has a
    // receiver.
    a.client.RegisterView(7, &va);
    b.client.RegisterView(7, &vb);
    EnterRoom({}, a, proxy.port, "lossy", true);
    EnterRoom({&a}, b, proxy.port, "lossy", false);
    const std::int32_t tank = a.client.Instantiate("Prefabs/Tanks/T34");
    int tick = 0;
    // Each write sends the next number, so the receiver can tell order and gaps from the values
    // alone, and tick ends up as the count of records written.
    a.objects[tank]->writer = [&](SerializationStream& s) { s.SendNext(std::int32_t{++tick}); };

    constexpr int kCalls = 150;
    for (int i = 0; i < kCalls; ++i) {
        // Calls 0, 3, 6 and so on are buffered, 50 of the 150, so the order has to hold across
        // both kinds of target and not just within one.
        a.client.Rpc(7, "Seq", i % 3 == 0 ? RpcTarget::OthersBuffered : RpcTarget::Others, {std::int32_t{i}});
        // Pumping after every tenth call mixes the calls with stream writes and resends instead of
        // sending them in one burst.
        if (i % 10 == 0) PumpFor({&a, &b}, 15);
    }
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return vb.calls.size() == kCalls; }, 15000)) << vb.calls.size();
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(std::get<std::int32_t>(vb.calls[i].args[0]), i);
    ASSERT_TRUE(b.objects.count(tank));
    const auto& records = b.objects[tank]->records;
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return records.size() >= 30; }, 10000)) << records.size();
    // Strictly greater rules out a repeated record as well as one overtaken by a newer one; gaps
    // are allowed, since stream records may be lost.
    for (std::size_t i = 1; i < records.size(); ++i) EXPECT_GT(std::get<std::int32_t>(records[i][0]), std::get<std::int32_t>(records[i - 1][0]));
    EXPECT_LT(static_cast<int>(records.size()), tick) << "some stream records were lost, as the proxy drops";
    EXPECT_EQ(proxy.Stop(), 0);
    EXPECT_TRUE(proxy.LogContains("dropped"));
}

} // namespace
} // namespace af::net::test

namespace af::net::test {
namespace {

// Runs armorfall-relay with `args` to its end; returns its exit status and what it printed.
std::pair<int, std::string> RunRelay(const std::string& args) {
    // popen reads only standard output, so standard error is folded into it. The string goes
    // through a shell, which splits args into words.
    const std::string command = std::string(ARMORFALL_TEST_BIN) + "/armorfall-relay " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    // A relay ended by a signal, or a pipe that never opened, gives -1, which no real exit status
    // can equal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(NetRobustness, TheRelayNamesWhyItCannotBind) {
    Relay first;
    // The first relay holds the port for the whole test. RunRelay reads until the output closes,
    // so it returns only because the second relay exits by itself.
    const auto [status, out] = RunRelay("--port " + std::to_string(first.port));
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot bind UDP 127.0.0.1:" + std::to_string(first.port) + ": Address already in use"), std::string::npos) << out;
}

} // namespace
} // namespace af::net::test
