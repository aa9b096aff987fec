// Offline mode: rooms are local, calls loop back, nothing goes on the wire.
#include "NetTestSupport.h"

namespace af::net::test {
namespace {

// Follows one object from Instantiate to the destroy hook with no relay running. Waiting is still
// done by pumping, since the callbacks are not assumed to arrive inside the call that causes them.
TEST(NetOffline, RoomsAreLocalAndCallsLoopBack) {
    TestClient c;
    c.client.SetOfflineMode(true);
    PumpUntil({&c}, [&] { return c.client.IsConnected(); }, 1000);
    EXPECT_TRUE(c.client.OfflineMode());
    EXPECT_TRUE(c.Has("connected"));
    ASSERT_TRUE(c.client.CreateRoom("local", RoomOptions{}));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.client.InRoom(); }, 1000));
    EXPECT_TRUE(c.client.IsMasterClient());
    EXPECT_EQ(c.client.PlayerList().size(), 1u);

    const std::int32_t tank = c.client.Instantiate("Prefabs/Tanks/T34");
    ASSERT_GE(tank, kFirstInstantiatedViewId);
    EXPECT_TRUE(c.client.IsMine(tank));
    ASSERT_TRUE(c.objects.count(tank));
    // The reference is good until the destroy hook erases the view, so it must not be used after
    // LeaveRoom.
    RecordingView& view = *c.objects[tank];
    c.client.Rpc(tank, "StartRound", RpcTarget::AllBuffered);
    c.client.Rpc(tank, "NetworkFire", RpcTarget::Others, {std::int32_t{tank}});
    c.client.RpcTo(tank, "Win", c.client.LocalActor());
    // There is no Pump between the three calls and this check, so looped-back calls must run at
    // once. "NetworkFire" is absent because it went to Others and the room has one player.
    EXPECT_EQ(view.Methods(), (std::vector<std::string>{"StartRound", "Win"}));
    EXPECT_EQ(view.calls[0].sender, c.client.LocalActor());

    c.client.SetRoomProperties({{"PropertyRoundDuration", 300.0f}});
    // The new value must be readable straight away, while the callback checked next is given time
    // to come.
    EXPECT_FLOAT_EQ(c.client.CurrentRoom()->customProperties.GetFloat("PropertyRoundDuration"), 300.0f);
    ASSERT_TRUE(PumpUntil({&c}, [&] { return !c.roomChanges.empty(); }, 1000));
    c.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.Has("left"); }, 1000));
    // Comparing the whole list also shows that the object was destroyed exactly once.
    EXPECT_EQ(c.destroyed, std::vector<std::int32_t>{tank});
}

// The same offline path for a client built without a queue, where nothing but Update moves the
// state on.
TEST(NetOffline, PolledClientWithoutQueue) {
    Client client;  // polled: Update does everything
    ConnectSettings settings;
    settings.offline = true;
    ASSERT_TRUE(client.Connect(settings, "1.0"));
    // At most ten updates are allowed for each change of state, so a client that gets stuck fails
    // the next check and does not hang the test.
    for (int i = 0; i < 10 && !client.InLobby(); ++i) client.Update();
    EXPECT_STREQ(client.DetailedStateName(), "JoinedLobby");
    client.CreateRoom("r", {});
    for (int i = 0; i < 10 && !client.InRoom(); ++i) client.Update();
    EXPECT_TRUE(client.InRoom());
    client.Disconnect();
    for (int i = 0; i < 10 && client.State() != ClientState::Disconnected; ++i) client.Update();
    EXPECT_EQ(client.State(), ClientState::Disconnected);
    EXPECT_EQ(client.Connection(), ConnectionState::Disconnected);
}

} // namespace
} // namespace af::net::test
