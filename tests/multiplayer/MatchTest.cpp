// Whole online matches of headless players (armorfall sim --mode multiplayer) through a real
// relay: three players (two on one side) meet in one room, load one map, get bots up to six a
// side, play the round and end it with one winner and one reward each; the same through a
// lossy network; and with the master's process killed in the middle of the round.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <set>

#include "SimProcess.h"

namespace {

using mptest::Process;
using nlohmann::json;

constexpr const char* RoundSeconds = "25";
constexpr const char* CountdownSeconds = "5";

struct MatchPlayer {
    std::unique_ptr<Process> process;
    int side = 0;
};

std::string NavCache() {
    // Shared by the matches of this test program (the files are written under temporary names
    // and renamed, so parallel runs are safe).
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "af-mp-test-navcache";
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::unique_ptr<Process> StartPlayer(std::uint16_t port, const char* side, int seed) {
    return std::make_unique<Process>(
        "armorfall", std::vector<std::string>{"sim", "--mode", "multiplayer", "--relay", "127.0.0.1:" + std::to_string(port),
                                              "--side", side, "--seed", std::to_string(seed), "--matchmaking-seconds",
                                              CountdownSeconds, "--round-seconds", RoundSeconds, "--ready-timeout", "20",
                                              "--nav-cache", NavCache(), "--json"});
}

// Starts the creator first (seed 1 draws a small map), then the others once it is in its room.
std::vector<MatchPlayer> StartMatch(std::uint16_t port) {
    std::vector<MatchPlayer> players;
    players.push_back({StartPlayer(port, "AntiNazy", 1), 0});
    EXPECT_TRUE(players[0].process->WaitForErr("mp: in room", 20)) << players[0].process->Err();
    players.push_back({StartPlayer(port, "AntiNazy", 2), 0});
    players.push_back({StartPlayer(port, "Nazy", 3), 1});
    return players;
}

json Result(Process& p) {
    const std::string out = p.Out();
    EXPECT_FALSE(out.empty()) << p.Err();
    if (out.empty()) return json::object();
    return json::parse(out.substr(0, out.find('\n')));
}

// What every player of one match must agree on: the room, the map, one winner, one reward.
void CheckMatch(const std::vector<json>& results, const std::vector<int>& sides, int expectedPlayers) {
    ASSERT_EQ(results.size(), sides.size());
    std::set<std::string> rooms, maps;
    std::string resultOf[2];
    for (size_t i = 0; i < results.size(); ++i) {
        const json& r = results[i];
        SCOPED_TRACE(r.dump());
        rooms.insert(r["room"].get<std::string>());
        maps.insert(r["map"].get<std::string>());
        EXPECT_EQ(r["side"], sides[i]);
        EXPECT_EQ(r["players"], expectedPlayers);
        // Six tanks a side: the players of the side and its bots.
        EXPECT_EQ(r["bots"][0], 4);
        EXPECT_EQ(r["bots"][1], 5);
        const std::string result = r["result"];
        ASSERT_TRUE(result == "win" || result == "lose");
        // The reward, paid once, is in the save file too.
        const float reward = result == "win" ? 150 : 50;
        EXPECT_FLOAT_EQ(r["goldAfter"].get<float>() - r["goldBefore"].get<float>(), reward);
        EXPECT_FLOAT_EQ(r["goldOnDisk"].get<float>(), r["goldAfter"].get<float>());
        EXPECT_EQ(r["saved"], true);
        std::string& seen = resultOf[sides[i]];
        if (seen.empty()) seen = result;
        EXPECT_EQ(result, seen) << "two players of one side saw different results";
    }
    EXPECT_EQ(rooms.size(), 1u);
    EXPECT_EQ(maps.size(), 1u);
    // One winner: one side wins and the other loses, or a draw where both win.
    if (!resultOf[0].empty() && !resultOf[1].empty())
        EXPECT_FALSE(resultOf[0] == "lose" && resultOf[1] == "lose") << "both sides lost";
}

std::uint16_t StartRelay(Process& relay) {
    const std::uint16_t port = relay.WaitForPort("relay: listening on 127.0.0.1");
    EXPECT_NE(port, 0) << relay.Err();
    return port;
}

TEST(OnlineMatch, ThreePlayersPlayOneRoundToOneResult) {
    Process relay("armorfall-relay", {"--port", "0"});
    const std::uint16_t port = StartRelay(relay);
    std::vector<MatchPlayer> players = StartMatch(port);
    std::vector<json> results;
    std::vector<int> sides;
    for (MatchPlayer& p : players) {
        EXPECT_EQ(p.process->Wait(120), 0) << p.process->Err();
        results.push_back(Result(*p.process));
        sides.push_back(p.side);
    }
    CheckMatch(results, sides, 3);
    EXPECT_EQ(results[0]["wasMaster"], true);
    EXPECT_EQ(results[1]["wasMaster"], false);
    EXPECT_EQ(results[2]["wasMaster"], false);
}

TEST(OnlineMatch, ThroughALossyNetwork) {
    Process relay("armorfall-relay", {"--port", "0"});
    const std::uint16_t relayPort = StartRelay(relay);
    Process proxy("lossy-proxy", {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(relayPort), "--drop", "0.05",
                                  "--delay-ms", "100", "--seed", "5"});
    const std::uint16_t port = proxy.WaitForPort("lossy-proxy: listening on 127.0.0.1");
    ASSERT_NE(port, 0) << proxy.Err();
    std::vector<MatchPlayer> players = StartMatch(port);
    std::vector<json> results;
    std::vector<int> sides;
    for (MatchPlayer& p : players) {
        EXPECT_EQ(p.process->Wait(150), 0) << p.process->Err();
        results.push_back(Result(*p.process));
        sides.push_back(p.side);
    }
    CheckMatch(results, sides, 3);
}

TEST(OnlineMatch, TheRoundEndsOnTheOthersWhenTheMasterIsKilled) {
    Process relay("armorfall-relay", {"--port", "0"});
    const std::uint16_t port = StartRelay(relay);
    std::vector<MatchPlayer> players = StartMatch(port);
    ASSERT_TRUE(players[1].process->WaitForErr("mp: the round started", 60)) << players[1].process->Err();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    players[0].process->Kill(SIGKILL);
    std::vector<json> results;
    for (size_t i = 1; i < players.size(); ++i) {
        EXPECT_EQ(players[i].process->Wait(150), 0) << players[i].process->Err();
        results.push_back(Result(*players[i].process));
    }
    CheckMatch(results, {0, 1}, 3);
    // One of the two took over as master and finished the round.
    EXPECT_NE(results[0]["wasMaster"], results[1]["wasMaster"]);
}

}  // namespace
