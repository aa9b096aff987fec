// The relay checks authority: each refusal is dropped, logged with the actor, and the relay
// carries on. The sender of a call is always stamped by the relay.
#include "RawClient.h"

namespace af::net::test {
namespace {

// Three players share the room "guarded", and they join in a fixed order: master is actor 1,
// honest is actor 2 and rogue is actor 3, which is why the expected log lines can name actors by
// number. The rogue hand-builds protocol messages, so nothing on the client side stops it and the
// relay alone has to decide. Most cases send forbidden messages, let the traffic settle, then look
// for three things: no effect at the other players, a reason in the relay's log, and a permitted
// variant that still works.
constexpr std::int32_t kController = 7;

// Member order matters to teardown: the relay is declared first, so it is destroyed last, after
// the clients that are connected to it.
struct AuthorityRoom : ::testing::Test {
    Relay relay;
    TestClient master, honest;
    RawClient rogue;
    RecordingView masterView, honestView;
    std::int32_t masterTank = 0;

    // Views are registered before anyone enters the room, so a call for view 7 has somewhere to
    // land from the start. The master must enter first to create the room with its options. The
    // final wait gives every test the same start: honest already has the master's tank, and the
    // master sees all three players.
    void SetUp() override {
        master.client.RegisterView(kController, &masterView);
        honest.client.RegisterView(kController, &honestView);
        RoomOptions options;
        options.masterOnlyCalls = {"ToGame", "StartRound", "Win", "Lose", "SetNetworkBotParams"};
        options.masterOnlyRoomKeys = {"PropertyStartRoundTimer", "PropertyRoundDuration"};
        options.customProperties = {{"PropertyStartRoundTimer", std::int32_t{1234}}};
        EnterRoom({}, master, relay.port, "guarded", true, options);
        EnterRoom({&master}, honest, relay.port, "guarded", false);
        ASSERT_TRUE(rogue.Hello(relay.port));
        ASSERT_TRUE(rogue.Join("guarded"));
        masterTank = master.client.Instantiate("Prefabs/Tanks/T34");
        ASSERT_TRUE(PumpUntil({&master, &honest}, [&] { return honest.objects.count(masterTank) && master.client.PlayerList().size() == 3; }));
    }
    std::vector<TestClient*> All() { return {&master, &honest}; }
    // A refusal leaves nothing to wait for at the other players, so this pumps for a fixed time
    // instead of until a condition. The rogue is not in All() and needs its own poll to read what
    // the relay answered.
    void Settle() {
        PumpFor(All(), 150);
        rogue.Poll();
    }
};

TEST_F(AuthorityRoom, AClientWritesOnlyItsOwnPlayerProperties) {
    // The client does not stop this write itself: the log line expected below, from actor 2, shows
    // that the relay received it and refused it.
    honest.client.SetPlayerProperties(master.client.LocalActor(), {{"PropertyPlayerName", std::string("Hacked")}});
    rogue.Send(SetPlayerProps{1, {{"PropertyPlayerPrepare", true}}});
    Settle();
    EXPECT_FALSE(master.client.LocalPlayer()->customProperties.Has("PropertyPlayerName"));
    EXPECT_FALSE(honest.client.FindPlayer(1)->customProperties.Has("PropertyPlayerPrepare"));
    EXPECT_TRUE(master.playerChanges.empty());
    EXPECT_TRUE(relay.LogContains("refused writing the player properties of actor 1 from actor 2 of room 'guarded'")) << relay.Log();
    EXPECT_TRUE(relay.LogContains("from actor 3 of room 'guarded'"));

    // The same message with the sender's own actor number goes through, so the refusals above
    // depend on whose properties are written, not on the message kind.
    rogue.Send(SetPlayerProps{rogue.actor, {{"PropertyPlayerName", std::string("Rogue")}}});
    ASSERT_TRUE(PumpUntil(All(), [&] { return master.client.FindPlayer(rogue.actor)->customProperties.Has("PropertyPlayerName"); })) << "its own are fine";
}

TEST_F(AuthorityRoom, StreamsOnlyForObjectsItControls) {
    rogue.Send(Stream{masterTank, 1, {1, 2, 3}});
    rogue.Send(Stream{kController, 1, {1, 2, 3}});  // scene object: the master's
    Settle();
    // Any stream would break this zero, the master's included, so the master's tank must stay
    // silent in this test.
    EXPECT_EQ(honest.client.Stats().streamsReceived, 0u);
    EXPECT_TRUE(relay.LogContains("refused state stream for view " + std::to_string(masterTank) + " that it does not control from actor 3")) << relay.Log();
    EXPECT_TRUE(relay.LogContains("refused state stream for view 7"));
}

TEST_F(AuthorityRoom, MasterOnlyCallsAreTheRoomsDeclarationNotTheSenders) {
    // A call carries no master-only flag: the room declared "StartRound" its master's at
    // creation, so a rogue that simply sends it is refused, buffered or not.
    EXPECT_FALSE(honest.client.Rpc(kController, "StartRound", RpcTarget::AllBuffered)) << "the client refuses it before sending";
    EXPECT_FALSE(honest.client.RpcTo(kController, "Win", master.client.LocalActor()));
    rogue.Send(Rpc{kController, "StartRound", static_cast<std::uint8_t>(RpcTarget::AllBuffered), 0, {}});
    // The last number is the receiving actor, here the master; calls aimed at one player are held
    // to the declaration too.
    rogue.Send(Rpc{kController, "Lose", static_cast<std::uint8_t>(RpcTarget::Player), 1, {}});
    rogue.Send(Rpc{kController, "Chat", static_cast<std::uint8_t>(RpcTarget::Others), 0, {}});  // not declared: fine
    // Chat is sent last and doubles as a marker: a refused call that slipped through would show up
    // in the method lists checked next.
    ASSERT_TRUE(PumpUntil(All(), [&] { return masterView.calls.size() == 1 && honestView.calls.size() == 1; }));
    EXPECT_EQ(masterView.Methods(), std::vector<std::string>{"Chat"});
    EXPECT_EQ(honestView.Methods(), std::vector<std::string>{"Chat"});
    EXPECT_TRUE(relay.LogContains("refused master-only call 'StartRound' by a client that is not the master from actor 3")) << relay.Log();
    EXPECT_TRUE(relay.LogContains("refused master-only call 'Lose'"));
    ASSERT_TRUE(rogue.WaitFor<OpFailed>());
    EXPECT_EQ(rogue.Find<OpFailed>()->code, static_cast<std::uint8_t>(FailCode::NotAllowed));

    master.client.Rpc(kController, "StartRound", RpcTarget::AllBuffered);
    // Two calls are the rogue's Chat and this StartRound.
    ASSERT_TRUE(PumpUntil(All(), [&] { return honestView.calls.size() == 2; }));
    // A late joiner gets the master's StartRound and nothing of the rogue's.
    TestClient late;
    RecordingView lateView;
    late.client.RegisterView(kController, &lateView);
    EnterRoom(All(), late, relay.port, "guarded", false);
    ASSERT_TRUE(PumpUntil({&master, &honest, &late}, [&] { return lateView.calls.size() == 1; }));
    // The extra pumping gives an unwanted second replayed call time to arrive before the exact
    // list is checked.
    PumpFor({&master, &honest, &late}, 100);
    EXPECT_EQ(lateView.Methods(), std::vector<std::string>{"StartRound"});
    EXPECT_EQ(late.client.CurrentRoom()->masterOnlyCalls.size(), 5u) << "a joiner learns the declaration";

    // When the master leaves, the declaration follows the new master.
    master.client.LeaveRoom();
    // The old master is still pumped here so that its departure gets processed; after this wait it
    // is left out.
    ASSERT_TRUE(PumpUntil({&master, &honest, &late}, [&] { return honest.client.IsMasterClient(); }));
    EXPECT_TRUE(honest.client.Rpc(kController, "ToGame", RpcTarget::Others));
    ASSERT_TRUE(PumpUntil({&honest, &late}, [&] { return lateView.calls.size() == 2; }));
}

TEST_F(AuthorityRoom, RoomKeysTheRoomDeclaredAreTheMastersToWrite) {
    EXPECT_FALSE(honest.client.SetRoomProperties({{"PropertyStartRoundTimer", std::int32_t{0}}})) << "refused before sending";
    rogue.Send(SetRoomProps{{{"PropertyStartRoundTimer", std::int32_t{0}}}, {}});
    // "Other" is an undeclared key that the rogue could write alone. Paired with a declared one it
    // must not get in, which the loop below checks on both clients.
    rogue.Send(SetRoomProps{{{"PropertyRoundDuration", std::monostate{}}, {"Other", true}}, {}});  // a delete is a write
    rogue.Send(SetRoomProps{{{"PropertyMapKey", std::string("Map_2")}}, {}});  // not declared: fine
    ASSERT_TRUE(PumpUntil(All(), [&] { return honest.client.CurrentRoom()->customProperties.Has("PropertyMapKey"); }));
    PumpFor(All(), 100);
    for (TestClient* c : All()) {
        EXPECT_EQ(c->client.CurrentRoom()->customProperties.GetInt("PropertyStartRoundTimer"), 1234);
        EXPECT_FALSE(c->client.CurrentRoom()->customProperties.Has("Other")) << "the whole update is refused";
    }
    // One change is the map key alone; either refused update would have raised the count.
    EXPECT_EQ(master.roomChanges.size(), 1u);
    EXPECT_TRUE(relay.LogContains("refused writing the master's room property 'PropertyStartRoundTimer' by a client that is not the master from actor 3")) << relay.Log();
    EXPECT_TRUE(relay.LogContains("refused writing the master's room property 'PropertyRoundDuration'"));

    master.client.SetRoomProperties({{"PropertyStartRoundTimer", std::int32_t{99}}});
    ASSERT_TRUE(PumpUntil(All(), [&] { return honest.client.CurrentRoom()->customProperties.GetInt("PropertyStartRoundTimer") == 99; }));
}

TEST_F(AuthorityRoom, OnlyTheMasterClosesOrHidesTheRoom) {
    honest.client.SetRoomOpenVisible(false, false);
    rogue.Send(SetRoomState{false, true});
    Settle();
    EXPECT_TRUE(master.client.CurrentRoom()->open);
    EXPECT_TRUE(relay.LogContains("refused closing or hiding the room (open=0, visible=0) by a client that is not the master from actor 2")) << relay.Log();
    // The master's copy of the room could be stale, so an actual join shows that the relay itself
    // still holds it open.
    TestClient fourth;
    EnterRoom(All(), fourth, relay.port, "guarded", false);  // still open
}

TEST_F(AuthorityRoom, NoClientCanImpersonateAnother) {
    // The call message has no sender field: the relay stamps the real one.
    rogue.Send(Rpc{kController, "TakeDamage", static_cast<std::uint8_t>(RpcTarget::All), 0, {masterTank, 999.0f}});
    ASSERT_TRUE(PumpUntil(All(), [&] { return !honestView.calls.empty() && !masterView.calls.empty(); }));
    EXPECT_EQ(honestView.calls[0].sender, rogue.actor);
    EXPECT_EQ(masterView.calls[0].sender, rogue.actor);

    // Nor destroy, nor instantiate with ids it was not given, nor spawn scene objects.
    rogue.Send(Destroy{masterTank});
    // One above the master's tank is an id that the relay did not grant to the rogue.
    rogue.Send(Instantiate{masterTank + 1, false, "Prefabs/Tanks/T34", {}, {}, 0, {}});
    // The base id comes from the rogue's own join reply, so the id in the next message is valid
    // for it and only the scene flag is left to be refused.
    const std::int32_t ownBase = rogue.Find<JoinedRoom>()->viewIdBase;
    rogue.Send(Instantiate{ownBase, true, "Prefabs/Tanks/T34", {}, {}, 0, {}});
    Settle();
    EXPECT_TRUE(honest.objects.count(masterTank));
    EXPECT_EQ(honest.instantiated.size(), 1u);
    EXPECT_TRUE(relay.LogContains("refused destroying view " + std::to_string(masterTank)));
    EXPECT_TRUE(relay.LogContains("not granted to it"));
    EXPECT_TRUE(relay.LogContains("refused instantiating a scene object by a client that is not the master"));
}

// 2000 pings go out in one tight loop against a burst allowance of 300. The deadline keeps the
// test from hanging if the relay never cuts the connection, and honest is pumped inside the loop
// so that it stays served meanwhile. The flooder joined second, hence "player left 2".
TEST(NetAuthority, AFloodingClientIsDisconnected) {
    Relay relay({"--flood-rate", "200", "--flood-burst", "300"});
    TestClient honest;
    EnterRoom({}, honest, relay.port, "flooded", true);
    RawClient flooder;
    ASSERT_TRUE(flooder.Hello(relay.port));
    ASSERT_TRUE(flooder.Join("flooded"));
    for (int i = 0; i < 2000; ++i) flooder.Send(Ping{static_cast<std::uint32_t>(i)});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (flooder.peer.Connected() && std::chrono::steady_clock::now() < until) {
        flooder.Poll(5);
        honest.Pump();
    }
    EXPECT_FALSE(flooder.peer.Connected());
    EXPECT_TRUE(relay.LogContains("flooding")) << relay.Log();
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return honest.Has("player left 2"); }));
    honest.client.SetRoomProperties({{"still", true}});
    ASSERT_TRUE(PumpUntil({&honest}, [&] { return !honest.roomChanges.empty(); })) << "the relay serves on";
}

} // namespace
} // namespace af::net::test
