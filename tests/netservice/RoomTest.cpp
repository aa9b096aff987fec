// Rooms on a real relay: the lobby's room list, create and join, properties seen by all, the
// conditional update under a race, master handover, server time.
#include "NetTestSupport.h"

namespace af::net::test {
namespace {

// Three properties are set but only two are named for the lobby; the list test depends on
// PropertyMapKey being the one left out, and the join test on members still seeing it.
RoomOptions GameRoom(int maxPlayers = 16) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customProperties = {{"PropertyAlliesAmount", std::int32_t{0}}, {"PropertyEnemiesAmount", std::int32_t{0}}, {"PropertyMapKey", std::string("Map_3")}};
    o.lobbyProperties = {"PropertyAlliesAmount", "PropertyEnemiesAmount"};
    return o;
}

// The result points into the client's own room list, so it must not be kept across a pump, which
// may change that list. A room that isn't listed gives null.
const RoomInfo* Listed(const TestClient& c, const std::string& name) {
    for (const auto& r : c.rooms)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(NetRooms, RoomListIsPushedOnChange) {
    Relay relay;
    TestClient watcher, host;
    watcher.Connect(relay.port);
    // Waiting for a list update as well as the lobby makes the emptiness check below speak of a
    // list that was received, not of one that has yet to come.
    ASSERT_TRUE(PumpUntil({&watcher}, [&] { return watcher.client.InLobby() && watcher.roomListUpdates > 0; }));
    EXPECT_TRUE(watcher.rooms.empty());

    EnterRoom({&watcher}, host, relay.port, "room_a", true, GameRoom());
    ASSERT_TRUE(PumpUntil({&watcher, &host}, [&] { return Listed(watcher, "room_a"); }));
    const RoomInfo* r = Listed(watcher, "room_a");
    EXPECT_EQ(r->playerCount, 1);
    EXPECT_EQ(r->maxPlayers, 16);
    EXPECT_TRUE(r->open);
    EXPECT_EQ(r->customProperties.Size(), 2u) << "only the lobby-listed keys";
    EXPECT_FALSE(r->customProperties.Has("PropertyMapKey"));

    host.client.SetRoomProperties({{"PropertyEnemiesAmount", std::int32_t{1}}});
    // The room is looked up afresh on each pass and checked for null, because the list can change
    // between passes.
    ASSERT_TRUE(PumpUntil({&watcher, &host}, [&] { auto* x = Listed(watcher, "room_a"); return x && x->customProperties.GetInt("PropertyEnemiesAmount") == 1; }));

    // The first argument closes the room and the second hides it; the host's own event further
    // down, "closed hidden", reports both.
    host.client.SetRoomOpenVisible(false, false);
    ASSERT_TRUE(PumpUntil({&watcher, &host}, [&] { return !Listed(watcher, "room_a"); })) << "a hidden room leaves the list";
    ASSERT_TRUE(PumpUntil({&watcher, &host}, [&] { return host.Has("room state closed hidden"); }));
}

TEST(NetRooms, CreateJoinAndFailures) {
    Relay relay;
    TestClient a, b, c, d;
    // Room for two: a and b fill it, which makes c the third player and its join a refusal.
    EnterRoom({}, a, relay.port, "duel", true, GameRoom(2));
    EXPECT_TRUE(a.Has("created"));
    EXPECT_TRUE(a.Has("joined"));
    EnterRoom({&a}, b, relay.port, "duel", false);
    EXPECT_FALSE(b.Has("created"));
    // The creator hears of the second player through a message, so both lists can be compared only
    // once it has arrived.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Has("entered 2"); }));
    for (TestClient* t : {&a, &b}) {
        ASSERT_EQ(t->client.PlayerList().size(), 2u);
        // The creator is actor 1 and the next to join is actor 2, and both clients list them in
        // that order.
        EXPECT_EQ(t->client.PlayerList()[0].actorNumber, 1);
        EXPECT_EQ(t->client.PlayerList()[1].actorNumber, 2);
        EXPECT_EQ(t->client.MasterClient()->actorNumber, 1);
        EXPECT_EQ(t->client.CurrentRoom()->customProperties.GetString("PropertyMapKey"), "Map_3");
    }
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_FALSE(b.client.IsMasterClient());
    EXPECT_EQ(b.client.LocalPlayer()->actorNumber, 2);

    c.Connect(relay.port);
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.client.InLobby(); }));
    c.client.JoinRoom("duel");
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.Has("join failed 3"); })) << "full";
    c.client.JoinRoom("nowhere");
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.Has("join failed 2"); })) << "not found";
    // The name stays taken while the room exists, even though the room is full. None of the three
    // failures costs c its place in the lobby, so each attempt starts from the same state.
    c.client.CreateRoom("duel", GameRoom());
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.Has("create failed 1"); })) << "name taken";
    EXPECT_STREQ(c.client.DetailedStateName(), "JoinedLobby");

    // A client of another game version sees none of these rooms.
    d.Connect(relay.port, "2.0");
    ASSERT_TRUE(PumpUntil({&a, &b, &c, &d}, [&] { return d.client.InLobby() && d.roomListUpdates > 0; }));
    EXPECT_TRUE(d.rooms.empty());
    // The same room answered c with code 3, full. Code 2 here means that for another game version
    // the name isn't found at all, rather than found and refused.
    d.client.JoinRoom("duel");
    ASSERT_TRUE(PumpUntil({&d}, [&] { return d.Has("join failed 2"); }));

    b.client.LeaveRoom();
    // Leaving has three effects to wait for: b's own notice, the notice to the remaining player,
    // and b's return to the lobby on the same connection.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Has("left") && a.Has("player left 2") && b.client.InLobby(); }));
    EXPECT_EQ(a.client.PlayerList().size(), 1u);
}

TEST(NetRooms, PropertyChangesAreSeenByAll) {
    Relay relay;
    TestClient a, b, c;
    EnterRoom({}, a, relay.port, "props", true, GameRoom());
    EnterRoom({&a}, b, relay.port, "props", false);
    EnterRoom({&a, &b}, c, relay.port, "props", false);
    std::vector<TestClient*> all{&a, &b, &c};

    a.client.SetRoomProperties({{"PropertyMatchmakingStartTime", a.client.ServerTimestamp()}, {"PropertyMatchmakingDuration", std::int32_t{120}}});
    // Nothing is pumped between the write and this read, so the value comes from the client's own
    // copy and not from the relay's answer.
    EXPECT_EQ(a.client.CurrentRoom()->customProperties.GetInt("PropertyMatchmakingDuration"), 120) << "read back at once";
    // The last condition also waits for a change event on a: the writer is told of its own update
    // like the others.
    ASSERT_TRUE(PumpUntil(all, [&] {
        return b.client.CurrentRoom()->customProperties.GetInt("PropertyMatchmakingDuration") == 120 &&
               c.client.CurrentRoom()->customProperties.GetInt("PropertyMatchmakingDuration") == 120 && !a.roomChanges.empty();
    }));
    EXPECT_TRUE(b.roomChanges.back().Has("PropertyMatchmakingStartTime"));

    b.client.SetLocalPlayerProperties({{"PropertyPlayerTeam", std::int32_t{1}}, {"PropertyTankNameKey", std::string("Tiger")},
                                       {"PropertyPlayerPrepare", false}, {"PropertyPlayerName", std::string("Player4242")}, {"PropertyAllySpawnPointIndex", std::int32_t{2}}});
    // Player 2 is b, the second to enter. All five keys go out in one call, so a size of 5 on both
    // other clients means the whole update arrived.
    ASSERT_TRUE(PumpUntil(all, [&] { return a.client.FindPlayer(2)->customProperties.Size() == 5 && c.client.FindPlayer(2)->customProperties.Size() == 5; }));
    const auto& props = c.client.FindPlayer(2)->customProperties.Entries();
    // Entries keep the order in which they were written; the first and last keys are compared to
    // show it.
    EXPECT_EQ(props[0].first, "PropertyPlayerTeam");
    EXPECT_EQ(props[4].first, "PropertyAllySpawnPointIndex");
    EXPECT_EQ(c.client.FindPlayer(2)->customProperties.GetString("PropertyPlayerName"), "Player4242");
    EXPECT_FALSE(a.playerChanges.empty());
    EXPECT_EQ(a.playerChanges.back().first, 2);

    // Removing a key with a null value.
    a.client.SetRoomProperties({{"PropertyMapKey", std::monostate{}}});
    ASSERT_TRUE(PumpUntil(all, [&] { return !c.client.CurrentRoom()->customProperties.Has("PropertyMapKey"); }));
}

TEST(NetRooms, ConditionalUpdateAppliesOnlyOnceUnderARace) {
    Relay relay;
    TestClient a, b, c;
    EnterRoom({}, a, relay.port, "race", true, GameRoom());
    EnterRoom({&a}, b, relay.port, "race", false);
    EnterRoom({&a, &b}, c, relay.port, "race", false);
    std::vector<TestClient*> all{&a, &b, &c};
    // Three clients read 0 and each tries to put 1, on condition that 0 still holds.
    for (TestClient* t : all) t->client.SetRoomProperties({{"PropertyAlliesAmount", std::int32_t{1}}, {"Winner", t->client.LocalActor()}}, {{"PropertyAlliesAmount", std::int32_t{0}}});
    // Exactly two of the three must fail. If actor 2's write is handled first, the amount goes
    // from 0 to 1, the other two expectations of 0 no longer hold, and Winner stays 2.
    ASSERT_TRUE(PumpUntil(all, [&] {
        int failed = 0;
        for (TestClient* t : all) failed += t->Has("room properties failed");
        return failed == 2;
    }));
    // Gives a third failure or a late change time to arrive, which would break the checks below.
    PumpFor(all, 100);
    const std::int32_t winner = a.client.CurrentRoom()->customProperties.GetInt("Winner");
    // Actor numbers start at 1, so this shows that one of the clients did write the key.
    EXPECT_GE(winner, 1);
    for (TestClient* t : all) {
        EXPECT_EQ(t->client.CurrentRoom()->customProperties.GetInt("PropertyAlliesAmount"), 1);
        EXPECT_EQ(t->client.CurrentRoom()->customProperties.GetInt("Winner"), winner);
        // Failure is expected on a client exactly when it is not the winner, so this catches both
        // a loser that wasn't told and a winner told it had lost.
        EXPECT_EQ(t->Has("room properties failed"), t->client.LocalActor() != winner);
        // Every member learns whose write went through, the winner included.
        ASSERT_EQ(t->roomWriters.size(), t->roomChanges.size());
        ASSERT_FALSE(t->roomWriters.empty());
        EXPECT_EQ(t->roomWriters.back(), winner);
    }
    // An expectation of absence.
    a.client.SetRoomProperties({{"Once", true}}, {{"Once", std::monostate{}}});
    // The null expectation holds because no one has set the key yet, so the write goes through and
    // reaches c.
    ASSERT_TRUE(PumpUntil(all, [&] { return c.client.CurrentRoom()->customProperties.GetBool("Once"); }));
}

TEST(NetRooms, MasterMovesToTheNextPlayerWhenTheMasterDisconnects) {
    Relay relay;
    auto a = std::make_unique<TestClient>();
    TestClient b, c;
    EnterRoom({}, *a, relay.port, "handover", true, GameRoom());
    EnterRoom({a.get()}, b, relay.port, "handover", false);
    EnterRoom({a.get(), &b}, c, relay.port, "handover", false);
    std::vector<TestClient*> all{a.get(), &b, &c};
    // The two objects differ in ownership: the first belongs to the scene and is run by whoever is
    // master, the second to player 1. The departure below must treat them differently.
    const std::int32_t bot = a->client.InstantiateSceneObject("Prefabs/Tanks/Panzer");
    const std::int32_t tank = a->client.Instantiate("Prefabs/Tanks/T34");
    // Both objects have to exist on the other clients before a leaves, or the later checks on what
    // was kept and what was destroyed would prove nothing.
    ASSERT_TRUE(PumpUntil(all, [&] { return b.objects.count(bot) && c.objects.count(tank); }));
    EXPECT_FALSE(b.client.IsMine(bot));
    EXPECT_EQ(b.client.OwnerOf(tank), 1);

    a->client.Disconnect();
    // Of the remaining actors 2 and 3, the lower number takes over, and both clients must agree on
    // it.
    ASSERT_TRUE(PumpUntil(all, [&] { return b.Has("master 2") && c.Has("master 2"); }));
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_TRUE(c.Has("player left 1"));
    EXPECT_TRUE(b.client.IsMine(bot)) << "scene objects pass to the new master";
    EXPECT_FALSE(c.client.IsMine(bot));
    EXPECT_TRUE(b.objects.count(bot));
    EXPECT_FALSE(b.objects.count(tank)) << "the leaver's own objects go with it";
    // Comparing the whole list shows that the scene object was not destroyed along the way, not
    // even briefly.
    EXPECT_EQ(c.destroyed, std::vector<std::int32_t>{tank});
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Has("disconnected"); }));

    // The new master may now close the room.
    b.client.SetRoomOpenVisible(false, false);
    ASSERT_TRUE(PumpUntil({&b, &c}, [&] { return c.Has("room state closed hidden"); }));
}

TEST(NetRooms, ServerTimeIsSharedInMilliseconds) {
    Relay relay;
    TestClient a, b;
    a.Connect(relay.port);
    // The head start separates the two connections by about 300 ms. Clocks counted from each
    // client's own connection would differ by that much and fail the 30 ms bound below.
    PumpFor({&a}, 300);
    b.Connect(relay.port);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.client.InLobby() && b.client.InLobby(); }));
    PumpFor({&a, &b}, 100);
    // Both clocks are read one after the other with no pumping between, so the difference reflects
    // the clients' estimates and not time spent waiting.
    const std::int32_t ta = a.client.ServerTimestamp(), tb = b.client.ServerTimestamp();
    EXPECT_LT(std::abs(ta - tb), 30);
    EXPECT_GT(ta, 200) << "the relay has been up for a while";
    PumpFor({&a}, 200);
    // Accepts 140 to 260 ms for a 200 ms wait, which leaves room for scheduling delays and for
    // corrections to the estimate.
    EXPECT_NEAR(a.client.ServerTimestamp() - ta, 200, 60);
    EXPECT_GE(a.client.RoundTripMs(), 0);
}

} // namespace
} // namespace af::net::test
