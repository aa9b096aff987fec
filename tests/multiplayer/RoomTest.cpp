// Connection, rooms and matchmaking with players in one process: the room a first player
// creates, what a joiner writes and sees, the side counts when players join at once and when
// they leave, and a relay that cannot be reached.
#include <gtest/gtest.h>

#include <regex>

#include "MultiplayerRuns.h"
#include "game/multiplayer/Matchmaker.h"
#include "game/multiplayer/MultiplayerScreen.h"
#include "game/multiplayer/PlayerProperty.h"
#include "game/multiplayer/RemoteCalls.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/ui/Label.h"

namespace {

using mptest::PumpFor;
using mptest::PumpUntil;
using mptest::Player;

int Count(Player& run, const char* key) { return run.Client().CurrentRoom()->customProperties.GetInt(key, -1); }

std::string Label(Player& run, af::Label* MultiplayerScreen::*field) {
    MultiplayerScreen* screen = run.Engine().FindFirst<MultiplayerScreen>();
    return screen && screen->*field ? (screen->*field)->Text() : std::string("?");
}

TEST(MultiplayerRoom, TheFirstPlayerCreatesTheRoomAndAJoinerCountsIntoItsSide) {
    Player a(11, Tank::AllyType::AntiNazy, std::nullopt);
    a.Lobby();
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Client().InRoom() && Count(a, RoomProperty::AlliesAmount) == 1; }));
    const af::net::RoomState& room = *a.Client().CurrentRoom();
    EXPECT_TRUE(std::regex_match(room.name, std::regex("room_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << room.name;
    EXPECT_EQ(room.maxPlayers, 16);
    // The creation's keys in their order, then the countdown's.
    const char* order[] = {RoomProperty::AlliesAmount,    RoomProperty::EnemiesAmount, RoomProperty::MapKey,
                           RoomProperty::AreaNumber,      RoomProperty::StartRoundTimer, RoomProperty::RoundDuration,
                           RoomProperty::MatchmakingStartTime, RoomProperty::MatchmakingDuration};
    ASSERT_EQ(room.customProperties.Size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(room.customProperties.Entries()[i].first, order[i]);
    EXPECT_EQ(Count(a, RoomProperty::EnemiesAmount), 0);
    const int area = Count(a, RoomProperty::AreaNumber);
    EXPECT_TRUE(area == 0 || area == 1);
    EXPECT_FLOAT_EQ(room.customProperties.GetFloat(RoomProperty::RoundDuration), 300);
    EXPECT_EQ(Count(a, RoomProperty::MatchmakingDuration), 60);
    const std::string map = room.customProperties.GetString(RoomProperty::MapKey);
    EXPECT_TRUE(map == "Steppe" || map == "Village" || map == "Forest" || map == "Ruins") << map;
    EXPECT_EQ(room.lobbyProperties, (std::vector<std::string>{RoomProperty::AlliesAmount, RoomProperty::EnemiesAmount}));
    EXPECT_EQ(room.masterOnlyCalls, mp::MasterOnlyCalls());
    EXPECT_EQ(room.masterOnlyRoomKeys, mp::MasterOnlyRoomKeys());

    // A Nazy player whose current tank is the other side's takes the side's first unlocked tank.
    Player b(12, Tank::AllyType::Nazy, a.Port());
    ASSERT_EQ(b.Record().currentPlayerTank->tankName, "T-34");
    b.Lobby();
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return b.Client().InRoom() && Count(a, RoomProperty::EnemiesAmount) == 1 && Count(b, RoomProperty::EnemiesAmount) == 1 &&
               b.Client().CurrentRoom()->PlayerCount() == 2 && a.Client().PlayerList().size() == 2 &&
               a.Client().PlayerList()[1].customProperties.Size() == 5;
    }));
    EXPECT_EQ(b.Client().CurrentRoom()->name, room.name);
    EXPECT_EQ(Count(b, RoomProperty::AlliesAmount), 1);
    EXPECT_EQ(b.Record().currentPlayerTank->tankName, "Panzer III");
    // Its five keys, in their order, as the others see them.
    const af::net::PropertyTable& props = a.Client().PlayerList()[1].customProperties;
    const char* keys[] = {PlayerProperty::PlayerAllyTeam, PlayerProperty::TankNameKey, PlayerProperty::PlayerPrepare,
                          PlayerProperty::PlayerName, PlayerProperty::AllySpawnPointIndex};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(props.Entries()[i].first, keys[i]);
    EXPECT_EQ(props.GetInt(PlayerProperty::PlayerAllyTeam), 1);
    EXPECT_EQ(props.GetString(PlayerProperty::TankNameKey), "Panzer III");
    EXPECT_FALSE(props.GetBool(PlayerProperty::PlayerPrepare, true));
    EXPECT_TRUE(std::regex_match(props.GetString(PlayerProperty::PlayerName), std::regex("Player[1-9][0-9]{3}")));
    // Spawn indices are the 1-based places in the room, whatever the side.
    EXPECT_EQ(a.Client().LocalPlayer()->customProperties.GetInt(PlayerProperty::AllySpawnPointIndex), 1);
    EXPECT_EQ(props.GetInt(PlayerProperty::AllySpawnPointIndex), 2);

    // The waiting screen: team labels, the shared countdown, the relay hosted here.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return Label(b, &MultiplayerScreen::teamGermanyAmount) == "Team 2: 1/8"; }));
    EXPECT_EQ(Label(b, &MultiplayerScreen::teamAlliesAmount), "Team 1: 1/8");
    EXPECT_EQ(Label(a, &MultiplayerScreen::teamGermanyAmount), "Team 2: 1/8");
    EXPECT_TRUE(std::regex_match(Label(b, &MultiplayerScreen::prepareTimer), std::regex("To Start \n\n00:5[0-9]")))
        << Label(b, &MultiplayerScreen::prepareTimer);
    const float left = a.Engine().FindFirst<Matchmaker>()->_timer - b.Engine().FindFirst<Matchmaker>()->_timer;
    EXPECT_LT(std::abs(left), 1.1f);
    EXPECT_NE(Label(a, &MultiplayerScreen::relayInfo).find("Hosting a relay at 127.0.0.1:" + std::to_string(a.Port())),
              std::string::npos);
}

TEST(MultiplayerRoom, SideCountsHoldWhenPlayersJoinAtOnceAndLeave) {
    Player a(21, Tank::AllyType::AntiNazy, std::nullopt);
    a.Lobby();
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Client().InRoom(); }));
    Player b(22, Tank::AllyType::AntiNazy, a.Port());
    Player c(23, Tank::AllyType::AntiNazy, a.Port());
    Player d(24, Tank::AllyType::Nazy, a.Port());
    std::vector<Player*> all{&a, &b, &c, &d};
    // Three join in the same frames: each count must land.
    b.Lobby();
    c.Lobby();
    d.Lobby();
    auto counts = [&](int allies, int enemies) {
        for (Player* r : all)
            if (r->Client().InRoom() && (Count(*r, RoomProperty::AlliesAmount) != allies || Count(*r, RoomProperty::EnemiesAmount) != enemies))
                return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(all, [&] { return b.Client().InRoom() && c.Client().InRoom() && d.Client().InRoom() && counts(3, 1); }))
        << "allies " << Count(a, RoomProperty::AlliesAmount) << ", enemies " << Count(a, RoomProperty::EnemiesAmount);
    PumpFor(all, 0.3);
    EXPECT_TRUE(counts(3, 1));

    // A departure is counted once, by the master.
    c.Client().Disconnect();
    all = {&a, &b, &d};
    ASSERT_TRUE(PumpUntil(all, [&] { return counts(2, 1); }));
    PumpFor(all, 0.3);
    EXPECT_TRUE(counts(2, 1));
    d.Client().Disconnect();
    all = {&a, &b};
    ASSERT_TRUE(PumpUntil(all, [&] { return counts(2, 0); }));
    // The master leaves: the next master counts it.
    a.Client().Disconnect();
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Client().IsMasterClient() && Count(b, RoomProperty::AlliesAmount) == 1; }));
    PumpFor({&a, &b}, 0.3);
    EXPECT_EQ(Count(b, RoomProperty::AlliesAmount), 1);
}

// A joiner that enters before the creator's countdown keys waits for them, then counts to the
// same moment.
TEST(MultiplayerRoom, TheCountdownStartsOnceBothOfItsKeysAreThere) {
    Player host(41, Tank::AllyType::AntiNazy, std::nullopt);
    // The creator here is a bare client: its room has no countdown keys yet.
    std::string problem;
    ASSERT_TRUE(host.service->Connect(problem)) << problem;
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Client().InLobby(); }));
    af::net::RoomOptions options;
    options.customProperties = {{RoomProperty::AlliesAmount, std::int32_t{0}}, {RoomProperty::EnemiesAmount, std::int32_t{0}}};
    options.lobbyProperties = {RoomProperty::AlliesAmount, RoomProperty::EnemiesAmount};
    ASSERT_TRUE(host.Client().CreateRoom("room_countdown", options));
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Client().InRoom(); }));
    Player joiner(42, Tank::AllyType::Nazy, host.Port());
    joiner.Lobby();
    ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return joiner.Client().InRoom(); }));
    PumpFor({&host, &joiner}, 0.3);
    Matchmaker* matchmaker = joiner.Engine().FindFirst<Matchmaker>();
    EXPECT_FALSE(matchmaker->startTimer);
    EXPECT_EQ(Label(joiner, &MultiplayerScreen::prepareTimer), "Connect...");
    // The countdown began 45 s ago by the server's clock: 01:15 left of 02:00.
    host.Client().SetRoomProperties({{RoomProperty::MatchmakingStartTime, host.Client().ServerTimestamp() - 45000}});
    PumpFor({&host, &joiner}, 0.3);
    EXPECT_FALSE(matchmaker->startTimer);
    host.Client().SetRoomProperties({{RoomProperty::MatchmakingDuration, std::int32_t{120}}});
    ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return matchmaker->startTimer; }));
    EXPECT_NEAR(matchmaker->_timer, 75, 1.1f);
    EXPECT_TRUE(std::regex_match(Label(joiner, &MultiplayerScreen::prepareTimer), std::regex("To Start \n\n01:1[45]")))
        << Label(joiner, &MultiplayerScreen::prepareTimer);
}

TEST(MultiplayerRoom, ARelayThatCannotBeReachedSaysSoOnTheWaitingScreen) {
    // A port nothing listens on: the relay of the first run, shut again.
    std::uint16_t port = 0;
    {
        Player host(31, Tank::AllyType::AntiNazy, std::nullopt);
        host.Lobby();
        ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Client().InRoom(); }));
        port = host.Port();
    }
    Player lone(32, Tank::AllyType::AntiNazy, port, {.connectTimeoutMs = 2000});
    lone.Lobby();
    ASSERT_TRUE(PumpUntil({&lone}, [&] { return !lone.service->ConnectionProblem().empty(); }, 10));
    const std::string line = Label(lone, &MultiplayerScreen::relayInfo);
    EXPECT_NE(line.find("Cannot reach the relay at 127.0.0.1:" + std::to_string(port)), std::string::npos) << line;
    EXPECT_NE(line.find("Back returns to the menu"), std::string::npos) << line;
    EXPECT_EQ(Label(lone, &MultiplayerScreen::connectionStateInfo), "Not connected");
    // Back returns to the menu.
    lone.Engine().FindFirst<MultiplayerScreen>()->Back();
    PumpFor({&lone}, 0.1);
    EXPECT_EQ(lone.Engine().SceneName(), "Menu");
}

}  // namespace
