// Remote calls, objects and streams on a real relay: buffered replay to a late joiner, holding
// everything during a level load, one-player targets, objects removed with their owner.
#include "NetTestSupport.h"

namespace af::net::test {
namespace {

// Clients talk through a real relay, and recording views keep the calls, objects and stream
// records that reach each one, in order of arrival. The cases compare those records with what was
// sent, for players who were present, who joined late, who had paused their queue or who had left.
// Views for the scene object are registered before entering a room, since replayed calls can
// follow the join at once. Waits on a condition prove that something arrived; a further fixed pump
// before an exact comparison gives surplus messages time to show up.
constexpr std::int32_t kRoundController = 7;  // a scene-authored view

// Collects the first argument of each call to the method, in arrival order. Calls without
// arguments are skipped, so the result can be shorter than the number of calls; a first argument
// of another type makes std::get throw.
std::vector<std::int32_t> Ints(const RecordingView& v, const std::string& method) {
    std::vector<std::int32_t> out;
    for (const auto& c : v.calls)
        if (c.method == method && !c.args.empty()) out.push_back(std::get<std::int32_t>(c.args[0]));
    return out;
}

TEST(NetDelivery, BufferedCallsReplayInOrderToALateJoiner) {
    Relay relay;
    TestClient master, late;
    RecordingView masterController, lateController;
    master.client.RegisterView(kRoundController, &masterController);
    late.client.RegisterView(kRoundController, &lateController);
    EnterRoom({}, master, relay.port, "buffered", true);

    // The game's spawn sequence for two bots, then StartRound; plus calls that are not kept.
    std::vector<std::string> expected;
    for (int k = 0; k < 2; ++k) {
        const std::int32_t bot = master.client.InstantiateSceneObject("Prefabs/Tanks/Panzer");
        master.client.Rpc(kRoundController, "AddPlayerToList", RpcTarget::AllBuffered, {bot});
        master.client.Rpc(bot, "SetBotHealthIndicator", RpcTarget::AllBuffered, {std::string("Player1000")});
        master.client.Rpc(bot, "SetNetworkBotParams", RpcTarget::AllBuffered, {bot});
        master.client.Rpc(kRoundController, "ToGame", RpcTarget::Others);  // not buffered
    }
    master.client.Rpc(kRoundController, "StartRound", RpcTarget::AllBuffered);
    master.client.Rpc(kRoundController, "Note", RpcTarget::OthersBuffered, {std::int32_t{99}});
    EXPECT_EQ(masterController.Methods(), (std::vector<std::string>{"AddPlayerToList", "AddPlayerToList", "StartRound"})) << "All runs on the sender at once; Others does not";
    // Nobody else is in the room yet; this lets the relay take in the calls before the late player
    // joins.
    PumpFor({&master}, 100);

    EnterRoom({&master}, late, relay.port, "buffered", false);
    // Four calls are the two AddPlayerToList, StartRound and Note. ToGame was sent twice but is
    // not kept, so it must not appear.
    ASSERT_TRUE(PumpUntil({&master, &late}, [&] { return lateController.calls.size() == 4; }));
    EXPECT_EQ(lateController.Methods(), (std::vector<std::string>{"AddPlayerToList", "AddPlayerToList", "StartRound", "Note"}));
    ASSERT_EQ(late.instantiated.size(), 2u);
    EXPECT_EQ(Ints(lateController, "AddPlayerToList"), late.instantiated) << "the objects exist before the calls that name them";
    for (std::int32_t bot : late.instantiated) {
        ASSERT_TRUE(late.objects.count(bot));
        EXPECT_EQ(late.objects[bot]->Methods(), (std::vector<std::string>{"SetBotHealthIndicator", "SetNetworkBotParams"}));
        // A replayed call still carries the actor who made it, here the master, although it was
        // sent before this player joined.
        EXPECT_EQ(late.objects[bot]->calls[0].sender, 1);
    }
}

TEST(NetDelivery, AClientLoadingALevelGetsEverythingInOrderAfterResuming) {
    Relay relay;
    TestClient master, loader;
    RecordingView masterController, loaderController;
    master.client.RegisterView(kRoundController, &masterController);
    loader.client.RegisterView(kRoundController, &loaderController);
    EnterRoom({}, master, relay.port, "loading", true);
    EnterRoom({&master}, loader, relay.port, "loading", false);

    loader.client.SetMessageQueueRunning(false);  // "ToGame": the level load begins
    const std::int32_t tank = master.client.Instantiate("Prefabs/Tanks/T34");
    for (int i = 0; i < 40; ++i) {
        // Odd numbers are buffered and even ones are not, so the held queue has to keep a single
        // order across both kinds.
        master.client.Rpc(kRoundController, "AddPlayerToList", i % 2 ? RpcTarget::AllBuffered : RpcTarget::All, {std::int32_t{i}});
        if (i == 20) master.client.Rpc(tank, "SetMaxValueHealth", RpcTarget::OthersBuffered, {150.0f});
        if (i == 30) master.client.SetRoomProperties({{"PropertyRoundDuration", 290.0f}});
    }
    // The loader is pumped as well, so the empty lists below mean that messages were held back,
    // not that nobody read them.
    PumpFor({&master, &loader}, 300);
    EXPECT_TRUE(loaderController.calls.empty());
    EXPECT_TRUE(loader.instantiated.empty());
    EXPECT_FALSE(loader.client.IsMessageQueueRunning());

    // Everything held is delivered inside this call: the checks below run with no pumping in
    // between.
    loader.client.SetMessageQueueRunning(true);  // the scene has loaded
    std::vector<std::int32_t> expected(40);
    for (int i = 0; i < 40; ++i) expected[i] = i;
    EXPECT_EQ(Ints(loaderController, "AddPlayerToList"), expected);
    ASSERT_EQ(loader.instantiated, std::vector<std::int32_t>{tank});
    EXPECT_EQ(loader.objects[tank]->Methods(), std::vector<std::string>{"SetMaxValueHealth"});
    EXPECT_FLOAT_EQ(loader.client.CurrentRoom()->customProperties.GetFloat("PropertyRoundDuration"), 290.0f);
}

TEST(NetDelivery, OnePlayerTargetsReachOnlyThatPlayer) {
    Relay relay;
    TestClient a, b, c;
    RecordingView va, vb, vc;
    a.client.RegisterView(kRoundController, &va);
    b.client.RegisterView(kRoundController, &vb);
    c.client.RegisterView(kRoundController, &vc);
    EnterRoom({}, a, relay.port, "target", true);
    EnterRoom({&a}, b, relay.port, "target", false);
    EnterRoom({&a, &b}, c, relay.port, "target", false);
    std::vector<TestClient*> all{&a, &b, &c};

    a.client.RpcTo(kRoundController, "Win", c.client.LocalActor());
    a.client.RpcTo(kRoundController, "Lose", b.client.LocalActor());
    a.client.RpcTo(kRoundController, "Win", a.client.LocalActor());  // to itself: runs here
    ASSERT_TRUE(PumpUntil(all, [&] { return !vb.calls.empty() && !vc.calls.empty(); }));
    // A call delivered to the wrong player, or the self-addressed Win echoed back by the relay,
    // would arrive during this time and break the exact lists below.
    PumpFor(all, 100);
    EXPECT_EQ(vc.Methods(), std::vector<std::string>{"Win"});
    EXPECT_EQ(vb.Methods(), std::vector<std::string>{"Lose"});
    EXPECT_EQ(va.Methods(), std::vector<std::string>{"Win"});
    EXPECT_EQ(vc.calls[0].sender, 1);
}

TEST(NetDelivery, ObjectsAndTheirBufferedCallsGoWithTheirOwner) {
    Relay relay;
    TestClient a, b, late;
    EnterRoom({}, a, relay.port, "owners", true);
    EnterRoom({&a}, b, relay.port, "owners", false);
    const std::int32_t tankB = b.client.Instantiate("Prefabs/Tanks/Tiger", {1, 0, 2}, {0, 0, 0, 1}, 0, {std::int32_t{3}});
    const std::int32_t tankA = a.client.Instantiate("Prefabs/Tanks/T34");
    b.client.Rpc(tankB, "SetBotHealthIndicator", RpcTarget::OthersBuffered, {std::string("Player2000")});
    a.client.Rpc(tankA, "SetBotHealthIndicator", RpcTarget::OthersBuffered, {std::string("Player1000")});
    // Both directions must be complete before b leaves: a holds b's tank with its one call, and b
    // holds a's tank. Otherwise the destroyed lists below could come out short.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.objects.count(tankB) && a.objects[tankB]->calls.size() == 1 && b.objects.count(tankA); }));
    EXPECT_TRUE(b.client.IsMine(tankB));
    EXPECT_FALSE(a.client.IsMine(tankB));
    EXPECT_EQ(a.client.OwnerOf(tankB), b.client.LocalActor());

    b.client.LeaveRoom();
    // Each side learns of the departure on its own schedule: wait for both.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Has("player left 2") && b.destroyed.size() == 2; }));
    // The remaining player loses only the leaver's tank, while the leaver itself drops both, in no
    // fixed order.
    EXPECT_EQ(a.destroyed, std::vector<std::int32_t>{tankB});
    EXPECT_FALSE(a.client.FindView(tankB));
    EXPECT_THAT(b.destroyed, ::testing::UnorderedElementsAre(tankB, tankA)) << "leaving a room removes every networked object there";

    EnterRoom({&a}, late, relay.port, "owners", false);
    ASSERT_TRUE(PumpUntil({&a, &late}, [&] { return late.objects.count(tankA) && late.objects[tankA]->calls.size() == 1; }));
    PumpFor({&a, &late}, 100);
    // The late joiner gets only the tank whose owner is still in the room, with its one buffered
    // call; b's tank is not replayed.
    EXPECT_EQ(late.instantiated, std::vector<std::int32_t>{tankA});

    // An explicit destruction by the owner.
    a.client.Destroy(tankA);
    ASSERT_TRUE(PumpUntil({&a, &late}, [&] { return !late.objects.count(tankA); }));
}

TEST(NetDelivery, StateStreamsGoFromTheControllerToTheOthers) {
    Relay relay;
    TestClient a, b;
    EnterRoom({}, a, relay.port, "streams", true);
    EnterRoom({&a}, b, relay.port, "streams", false);
    const std::int32_t tank = a.client.Instantiate("Prefabs/Tanks/T34");
    int tick = 0;
    // The object exists on its creator as soon as Instantiate returns, so the writer can be set
    // before any pumping. Each write raises x by one, which turns the position into a sequence
    // number for the reader.
    a.objects[tank]->writer = [&](SerializationStream& s) {
        NetVector3 position{static_cast<float>(++tick), 0, 0};
        NetRotation rotation{0, 0, 0, 1};
        NetVector3 velocity{10, 0, 0};
        s.Serialize(position);
        s.Serialize(rotation);
        s.Serialize(velocity);
    };
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.objects.count(tank) && b.objects[tank]->records.size() >= 5; }));
    const auto& records = b.objects[tank]->records;
    // The first x written is 1, so starting from 0 lets the first record pass. The check is
    // strictly rising but allows gaps: 1, 2, 4 passes, while 2, 2 or 4, 3 fails.
    float last = 0;
    for (const auto& r : records) {
        // Values come back in the order they were serialized: position at 0, rotation at 1,
        // velocity at 2.
        ASSERT_EQ(r.size(), 3u);
        const float x = std::get<NetVector3>(r[0]).x;
        EXPECT_GT(x, last) << "sequenced: never an older record after a newer one";
        last = x;
        EXPECT_EQ(std::get<NetVector3>(r[2]), (NetVector3{10, 0, 0}));
    }
    EXPECT_TRUE(a.objects[tank]->records.empty()) << "the controller never reads its own stream";
    EXPECT_GT(a.client.Stats().streamsSent, 4u);
}

} // namespace
} // namespace af::net::test
