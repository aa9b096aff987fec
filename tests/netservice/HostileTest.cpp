// The relay against players who stay inside every message limit and still try to break it:
// big rooms, a lobby of big rooms, memory floods, buffered-call floods, connection floods.
// Each case is an attack a hostile client of ours can make; the relay must refuse it with a
// reason, in the log and to the sender, and serve the honest players on.
#include <regex>

#include "RawClient.h"

namespace af::net::test {
namespace {

constexpr std::int32_t kScene = 7;  // a scene object (the round controller)

std::string Bytes(std::size_t n, char c = 'x') { return std::string(n, c); }

// Seven string properties of about 1 KiB each: one update within the 8 KiB message limit.
PropertyTable SevenKilobytes(const std::string& prefix) {
    PropertyTable t;
    for (int i = 0; i < 7; ++i) t.Set(prefix + std::to_string(i), Bytes(1000, static_cast<char>('a' + i)));
    return t;
}

ValueList SevenKilobyteData() {
    ValueList data;
    for (int i = 0; i < 7; ++i) data.push_back(Bytes(1000));
    return data;
}

long long StatusRoomBytes(const std::string& log) {
    static const std::regex line("room bytes (\\d+)");
    long long last = -1;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) last = std::stoll((*it)[1]);
    return last;
}

TEST(NetHostile, AJoinerReceivesARoomStateLargerThanADatagram) {
    Relay relay;
    TestClient a, b, c, d;
    RoomOptions options;
    options.customProperties = SevenKilobytes("room");
    EnterRoom({}, a, relay.port, "big", true, options);
    EnterRoom({&a}, b, relay.port, "big", false);
    EnterRoom({&a, &b}, c, relay.port, "big", false);
    b.client.SetLocalPlayerProperties(SevenKilobytes("b"));
    c.client.SetLocalPlayerProperties(SevenKilobytes("c"));
    for (int i = 0; i < 10; ++i) a.client.Instantiate("Prefabs/Tanks/T34", {}, {}, 0, SevenKilobyteData());
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.instantiated.size() == 10 && a.playerChanges.size() == 2; }));

    // About 90 KB of state: the join arrives whole, in ENet fragments.
    EnterRoom({&a, &b, &c}, d, relay.port, "big", false);
    ASSERT_TRUE(PumpUntil({&a, &b, &c, &d}, [&] { return d.instantiated.size() == 10; }));
    EXPECT_EQ(d.client.PlayerList().size(), 4u);
    EXPECT_EQ(d.client.CurrentRoom()->customProperties, options.customProperties);
    EXPECT_EQ(d.client.FindPlayer(b.client.LocalActor())->customProperties.GetString("b6"), Bytes(1000, 'g'));
}

TEST(NetHostile, ALobbyOfBigRoomsListsEveryRoomInPages) {
    Relay relay;
    // 40 rooms, each listing about 900 bytes in the lobby: a list of 36 KB, past one datagram.
    std::vector<std::unique_ptr<RawClient>> hosts;
    for (int i = 0; i < 40; ++i) {
        auto host = std::make_unique<RawClient>();
        ASSERT_TRUE(host->Hello(relay.port));
        host->Send(CreateRoom{"listed_" + std::to_string(i), 8, true, true, {{"banner", Bytes(900)}}, {"banner"}, {}, {}});
        hosts.push_back(std::move(host));
    }
    for (auto& host : hosts) ASSERT_TRUE(host->WaitFor<JoinedRoom>());

    // Past the per-room lobby budget a room is refused, at creation or when a listed key grows.
    RawClient greedy;
    ASSERT_TRUE(greedy.Hello(relay.port));
    greedy.Send(CreateRoom{"greedy", 8, true, true, {{"k1", Bytes(900)}, {"k2", Bytes(900)}}, {"k1", "k2"}, {}, {}});
    ASSERT_TRUE(greedy.WaitFor<OpFailed>());
    EXPECT_EQ(greedy.Find<OpFailed>()->code, static_cast<std::uint8_t>(FailCode::OverBudget));
    hosts[0]->Send(SetRoomProps{{{"banner", Bytes(1020)}}, {}});
    ASSERT_TRUE(hosts[0]->WaitFor<OpFailed>());
    EXPECT_TRUE(relay.LogContains("refused lobby-listed room properties over 1024 bytes")) << relay.Log();

    TestClient watcher;
    watcher.Connect(relay.port);
    ASSERT_TRUE(PumpUntil({&watcher}, [&] { return watcher.rooms.size() == 40; })) << watcher.rooms.size();
    EXPECT_EQ(watcher.roomListUpdates, 1) << "the pages of one list make one update";
    EXPECT_EQ(watcher.rooms[39].customProperties.GetString("banner"), Bytes(900));
}

TEST(NetHostile, ARoomsSnapshotBudgetBitesWhenStateIsAdded) {
    Relay relay({"--room-bytes", "32768", "--player-bytes", "16384", "--status-seconds", "1"});
    TestClient master, honest;
    EnterRoom({}, master, relay.port, "budget", true);
    EnterRoom({&master}, honest, relay.port, "budget", false);
    RawClient rogue;
    ASSERT_TRUE(rogue.Hello(relay.port));
    ASSERT_TRUE(rogue.Join("budget"));
    const std::int32_t base = rogue.Find<JoinedRoom>()->viewIdBase;

    // 7 KB objects and properties, one after another: the rogue's own budget (16 KiB) stops it
    // at two objects.
    for (int i = 0; i < 10; ++i) rogue.Send(Instantiate{base + i, false, "Prefabs/Tanks/T34", {}, {}, 0, SevenKilobyteData()});
    for (int i = 0; i < 3; ++i) rogue.Send(SetPlayerProps{rogue.actor, SevenKilobytes("p" + std::to_string(i) + "_")});
    ASSERT_TRUE(PumpUntil({&master, &honest}, [&] { return honest.instantiated.size() == 2; }));
    PumpFor({&master, &honest}, 200);
    rogue.Poll();
    EXPECT_EQ(honest.instantiated.size(), 2u);
    EXPECT_TRUE(relay.LogContains("refused instantiating 'Prefabs/Tanks/T34' over the player's budget of 16384 bytes from actor 3")) << relay.Log();
    EXPECT_GE(rogue.Count<OpFailed>(), 1);

    // The room's budget (32 KiB) stops the honest players too, when they add state, not when
    // someone joins: two objects of the master's fit, the honest player's next does not.
    for (int i = 0; i < 2; ++i) master.client.Instantiate("Prefabs/Tanks/T34", {}, {}, 0, SevenKilobyteData());
    ASSERT_TRUE(PumpUntil({&master, &honest}, [&] { return honest.instantiated.size() == 4; }));
    honest.client.Instantiate("Prefabs/Tanks/T34", {}, {}, 0, SevenKilobyteData());
    PumpFor({&master, &honest}, 200);
    EXPECT_TRUE(relay.LogContains("refused instantiating 'Prefabs/Tanks/T34' over the room's budget of 32768 bytes from actor 2")) << relay.Log();
    TestClient late;
    EnterRoom({&master, &honest}, late, relay.port, "budget", false);
    ASSERT_TRUE(PumpUntil({&master, &honest, &late}, [&] { return late.instantiated.size() == 4; }));
    // The relay's own count of what it keeps, from its status line.
    PumpFor({&master, &honest, &late}, 1100);
    const long long kept = StatusRoomBytes(relay.Log());
    EXPECT_GT(kept, 28000);
    EXPECT_LE(kept, 32768) << relay.Log();
}

TEST(NetHostile, ALeaversBufferedCallsGoAndTheMastersAreNeverCrowdedOut) {
    Relay relay({"--max-buffered", "8"});
    TestClient master, honest;
    RecordingView masterView, honestView;
    master.client.RegisterView(kScene, &masterView);
    honest.client.RegisterView(kScene, &honestView);
    EnterRoom({}, master, relay.port, "calls", true);
    EnterRoom({&master}, honest, relay.port, "calls", false);
    master.client.Rpc(kScene, "AddPlayerToList", RpcTarget::AllBuffered, {std::int32_t{1}});
    RawClient rogue;
    ASSERT_TRUE(rogue.Hello(relay.port));
    ASSERT_TRUE(rogue.Join("calls"));
    for (int i = 0; i < 20; ++i) rogue.Send(Rpc{kScene, "Junk", static_cast<std::uint8_t>(RpcTarget::OthersBuffered), 0, {std::int32_t{i}}});
    ASSERT_TRUE(PumpUntil({&master, &honest}, [&] { return honestView.calls.size() == 9; }));
    EXPECT_TRUE(relay.LogContains("refused buffered call 'Junk' over the room's limit of 8 buffered calls from actor 3")) << relay.Log();

    // The pool is full of the rogue's calls; the master's StartRound is taken all the same.
    master.client.Rpc(kScene, "StartRound", RpcTarget::AllBuffered);
    ASSERT_TRUE(PumpUntil({&master, &honest}, [&] { return honestView.calls.size() == 10; }));
    EXPECT_EQ(honestView.calls.back().method, "StartRound");

    rogue.peer.Disconnect();
    ASSERT_TRUE(PumpUntil({&master, &honest}, [&] { return master.Has("player left 3"); }));
    TestClient late;
    RecordingView lateView;
    late.client.RegisterView(kScene, &lateView);
    EnterRoom({&master, &honest}, late, relay.port, "calls", false);
    ASSERT_TRUE(PumpUntil({&master, &honest, &late}, [&] { return lateView.calls.size() >= 2; }));
    PumpFor({&master, &honest, &late}, 100);
    EXPECT_EQ(lateView.Methods(), (std::vector<std::string>{"AddPlayerToList", "StartRound"})) << "the leaver's calls went with it";
    EXPECT_TRUE(relay.LogContains("relay: dropped 8 buffered calls of actor 3 leaving room 'calls'"));

    // With the leaver's calls gone the pool has room again for the others.
    honest.client.Rpc(kScene, "Ready", RpcTarget::OthersBuffered);
    ASSERT_TRUE(PumpUntil({&master, &honest, &late}, [&] { return lateView.calls.size() == 3; }));
}

TEST(NetHostile, ConnectionsArePerAddressCappedAndAFullServerSaysSo) {
    Relay relay({"--max-peers", "6", "--max-peers-per-address", "3"});
    std::vector<std::unique_ptr<RawClient>> same;
    for (int i = 0; i < 3; ++i) {
        same.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(same.back()->Hello(relay.port, "127.0.0.2"));
    }
    RawClient fourth;
    fourth.peer.Connect("127.0.0.1", relay.port, 3000, "127.0.0.2");  // may be over by the time it returns
    ASSERT_TRUE(fourth.WaitFor<Refused>());
    EXPECT_EQ(fourth.Find<Refused>()->code, static_cast<std::uint8_t>(FailCode::TooManyFromAddress));
    EXPECT_TRUE(fourth.WaitClosed());
    EXPECT_TRUE(relay.LogContains("relay: refused connection from 127.0.0.2: over the limit of 3 connections per address")) << relay.Log();

    // Other addresses still get in, up to the server's maximum; past it, ServerFull.
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(others.back()->Hello(relay.port, "127.0.0." + std::to_string(3 + i)));
    }
    TestClient late;
    late.Connect(relay.port);
    ASSERT_TRUE(PumpUntil({&late}, [&] { return late.client.State() == ClientState::Disconnected; }));
    ASSERT_FALSE(late.events.empty());
    EXPECT_EQ(late.events.back(), "connection failed: refused by the server: the server is full");
    EXPECT_TRUE(relay.LogContains("the server holds its maximum of 6 connections"));

    // A slot freed is a slot for the next.
    same[0]->peer.Disconnect();
    TestClient next;
    EnterRoom({}, next, relay.port, "after", true);
}

TEST(NetHostile, PeersThatNeverJoinARoomAreTimedOut) {
    Relay relay({"--lobby-idle-seconds", "1"});
    RawClient idler, player;
    ASSERT_TRUE(idler.Hello(relay.port));
    ASSERT_TRUE(player.Hello(relay.port));
    player.Send(CreateRoom{"kept", 4, true, true, {}, {}, {}, {}});
    ASSERT_TRUE(player.WaitFor<JoinedRoom>());
    ASSERT_TRUE(idler.WaitClosed(3000));
    ASSERT_TRUE(idler.Find<Refused>());
    EXPECT_EQ(idler.Find<Refused>()->code, static_cast<std::uint8_t>(FailCode::TimedOut));
    EXPECT_TRUE(relay.LogContains("in no room for 1000 ms")) << relay.Log();
    player.Send(Ping{1});
    EXPECT_TRUE(player.WaitFor<Pong>()) << "a player in a room stays";
}

TEST(NetHostile, HalfOpenConnectionsCannotShutTheDoor) {
    Relay relay({"--max-peers", "16", "--max-handshakes-per-address", "4"});
    // 200 connection requests that never complete, from one address.
    EXPECT_EQ(SendHalfOpenRequests("127.0.0.1", relay.port, 200, "127.0.0.2"), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TestClient honest;
    EnterRoom({}, honest, relay.port, "open", true);
    TestClient second;
    EnterRoom({&honest}, second, relay.port, "open", false);
}

} // namespace
} // namespace af::net::test
