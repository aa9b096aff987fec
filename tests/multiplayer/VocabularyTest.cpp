// The multiplayer parts that need no room: the countdown on the server's clock, the times the
// waiting screen and the round show, the relay setting, the names on the bars, the bounds a
// hit is checked against, and the stream components' steering and offline removal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/data/Catalogue.h"
#include "game/multiplayer/CallReceivers.h"
#include "game/multiplayer/Matchmaker.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/NetworkBarrel.h"
#include "game/multiplayer/NetworkBullet.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/NetworkMainGun.h"
#include "game/multiplayer/NetworkTank.h"
#include "game/multiplayer/RelaySetting.h"
#include "platform/engine/Engine.h"

namespace {

TEST(MatchmakingCountdown, CountsToTheSameSecondAcrossTheClockWrap) {
    struct Case {
        std::int32_t duration, startMs, nowMs;
        float left;
    };
    const Case cases[] = {
        {120, 5000, 5000, 120},              // the creator, at once
        {120, 5000, 50000, 75},              // a joiner 45 s later sees 01:15
        {120, 5000, 50999, 75},              // to the second
        {120, 5000, 51000, 74},
        {120, 5000, 130000, -5},             // past the end
        // The 32-bit server clock wraps from 2^31 - 1 to -2^31 (read as a signed int).
        {120, 2147480000, -2147480000, 120 - 7},
        {120, -10000, 35000, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startMs) + " -> " + std::to_string(c.nowMs));
        EXPECT_FLOAT_EQ(Matchmaker::CountdownLeft(c.duration, c.startMs, c.nowMs), c.left);
    }
}

TEST(MatchmakingCountdown, TimesShowMinutesAndSeconds) {
    const std::pair<double, const char*> cases[] = {{120, "02:00"}, {119.9, "01:59"}, {75, "01:15"}, {0, "00:00"},
                                                    {-3, "00:00"},  {300, "05:00"},  {3725, "02:05"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Matchmaker::FormatTime(seconds), text);
        EXPECT_EQ(MultiplayerManager::FormatTime(seconds), text);
    }
}

TEST(RelaySetting, AddressesParseOrSayWhatIsWrong) {
    struct Case {
        const char* text;
        const char* host;
        int port;  // 0: refused
    };
    const Case cases[] = {
        {"127.0.0.1:27900", "127.0.0.1", 27900}, {"relay.example:5055", "relay.example", 5055},
        {"myhost", "myhost", 5055},               {"[::1]:6000", "::1", 6000},
        {"[::1]", "::1", 5055},                   {"host:0", nullptr, 0},
        {"host:65536", nullptr, 0},               {"host:12x", nullptr, 0},
        {":5055", nullptr, 0},                    {"", nullptr, 0},
        {"host:", nullptr, 0},                    {"a b:5055", nullptr, 0},
        {"::1:5055", nullptr, 0},                 {"[::1:5055", nullptr, 0},
        {"host\n:5055", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto address = mp::ParseRelayAddress(c.text, error);
        if (c.port == 0) {
            EXPECT_FALSE(address);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(address) << error;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
    }
}

TEST(RelaySetting, TheOptionComesFirstThenTheEnvironmentThenTheDataFolder) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("af-relay-setting-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::unsetenv(mp::RelayEnvironmentVariable);
    // Nothing set: the game hosts one.
    EXPECT_FALSE(mp::ResolveRelaySetting("", folder).relay);
    std::ofstream(folder / mp::NetworkSettingsFile) << R"({"relay": "filehost:7000"})";
    EXPECT_EQ(mp::ResolveRelaySetting("", folder).relay->Text(), "filehost:7000");
    ::setenv(mp::RelayEnvironmentVariable, "envhost:7001", 1);
    EXPECT_EQ(mp::ResolveRelaySetting("", folder).relay->Text(), "envhost:7001");
    EXPECT_EQ(mp::ResolveRelaySetting("opthost:7002", folder).relay->Text(), "opthost:7002");
    EXPECT_EQ(mp::ResolveRelaySetting("opthost:7002", folder).source, "--relay");
    // The first source present decides; a fault in it is named, not skipped.
    ::setenv(mp::RelayEnvironmentVariable, "envhost:99999", 1);
    try {
        mp::ResolveRelaySetting("", folder);
        ADD_FAILURE() << "a bad ARMORFALL_RELAY was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("ARMORFALL_RELAY"), std::string::npos) << e.what();
    }
    ::unsetenv(mp::RelayEnvironmentVariable);
    for (const char* bad : {R"({"relay": 5055})", "[1, 2]", "not json"}) {
        std::ofstream(folder / mp::NetworkSettingsFile) << bad;
        EXPECT_THROW(mp::ResolveRelaySetting("", folder), std::invalid_argument) << bad;
    }
    std::ofstream(folder / mp::NetworkSettingsFile) << R"({"relay": ""})";
    EXPECT_FALSE(mp::ResolveRelaySetting("", folder).relay);
    std::filesystem::remove_all(folder);
}

TEST(PlayerNames, ShowAsSentClippedAndEscaped) {
    EXPECT_EQ(DisplayName("Player1234"), "Player1234");
    EXPECT_EQ(DisplayName("<color=red>x</color>"), "&lt;color=red&gt;x&lt;/color&gt;");
    EXPECT_EQ(DisplayName(std::string(40, 'a')), std::string(32, 'a'));
    // A cut never splits a character: 31 ASCII letters and a two-byte one keep 31 letters.
    EXPECT_EQ(DisplayName(std::string(31, 'a') + "\xc3\xa9" + "b"), std::string(31, 'a'));
}

TEST(HitBounds, TheStrongestGunAndArmourOfTheCatalogue) {
    const PlayerData record = Catalogue::Load(std::filesystem::path(ARMORFALL_TEST_ASSETS) / Catalogue::FileName);
    // IS-2's 220 with nine damage steps of 10, and the armour-piercing shell's 60.
    EXPECT_FLOAT_EQ(MaxShellDamage(record, 60), 370);
    // Tiger's 450 with nine armour steps of 20.
    EXPECT_FLOAT_EQ(MaxTankArmour(record), 630);
}

TEST(StreamSteering, RemoteTanksSnapFirstThenEaseTowardTheCarriedRecord) {
    using Pose = NetworkTank::Pose;
    const Pose here{{0, 0, 0}, af::Quat::Identity(), {0, 0, 0}};
    const Pose record{{0, 0, 0}, af::Quat::Identity(), {10, 0, 0}};
    // 0.1 s after a record with 10 m/s along x, the copy heads for 1 m ahead of it, 10 % of
    // the way in a 0.02 s step.
    Pose next = NetworkTank::Steer(here, record, 0.1f, 0.02f, true);
    EXPECT_NEAR(next.position.x, 0.1f, 1e-5f);
    EXPECT_NEAR(next.velocity.x, 1.0f, 1e-5f);
    // The first seconds: exactly the record, without the prediction.
    next = NetworkTank::Steer(here, {{5, 1, -2}, af::Quat::Euler(0, 90, 0), {10, 0, 0}}, 0.1f, 0.02f, false);
    EXPECT_EQ(next.position, (af::Vec3{5, 1, -2}));
    EXPECT_EQ(next.velocity, (af::Vec3{10, 0, 0}));
    // A record far behind is carried forward half a second at most.
    next = NetworkTank::Steer(here, record, 30, 0.02f, true);
    EXPECT_NEAR(next.position.x, 0.5f, 1e-5f);
    // A long step moves all the way, never past.
    next = NetworkTank::Steer({{0, 0, 0}, af::Quat::Identity(), {}}, {{4, 0, 0}, af::Quat::Identity(), {}}, 0, 1, true);
    EXPECT_NEAR(next.position.x, 4, 1e-5f);
    // Rotation: an eased step toward a turn of 90 degrees.
    next = NetworkTank::Steer(here, {{}, af::Quat::Euler(0, 90, 0), {}}, 0, 0.02f, true);
    const float angle = af::AngleBetween(here.rotation, next.rotation);
    EXPECT_GT(angle, 5);
    EXPECT_LT(angle, 10);
}

TEST(StreamSteering, RemoteShellsCoverAFractionOfTheirDistancePerStep) {
    const af::Vec3 next = NetworkBullet::Steer({0, 0, 0}, {100, 0, 0}, 0.02f);
    // 1 - 0.98^2 of the distance: 3.96 %.
    EXPECT_NEAR(next.x, 3.96f, 1e-4f);
}

TEST(StreamComponents, GoWithTheIdentityOutsideARoom) {
    af::Engine engine;
    af::Object* tank = engine.CreateObject("Tank");
    af::Object* turret = engine.CreateObject("Turret", tank);
    af::Object* barrel = engine.CreateObject("Barrel", turret);
    tank->AddComponent<NetworkIdentity>(1001);
    tank->AddComponent<NetworkTank>();
    turret->AddComponent<NetworkMainGun>();
    barrel->AddComponent<NetworkBarrel>();
    engine.Frame(0.02);
    EXPECT_EQ(tank->GetComponent<NetworkTank>(), nullptr);
    EXPECT_EQ(tank->GetComponent<NetworkView>(), nullptr);
    EXPECT_EQ(turret->GetComponent<NetworkMainGun>(), nullptr);
    EXPECT_EQ(barrel->GetComponent<NetworkBarrel>(), nullptr);
}

}  // namespace
