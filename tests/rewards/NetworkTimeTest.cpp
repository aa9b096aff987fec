// Network time from a local server, and what the label shows when there is none.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/rewards/RewardClock.h"
#include "game/rewards/UTime.h"
#include "game/rewards/UTimeText.h"
#include "game/rewards/WebEndpoints.h"
#include "platform/engine/Log.h"
#include "platform/ui/Label.h"
#include "tests/support/TestServer.h"
#include "tests/support/WebPump.h"

namespace {

using Assets::UTime::UTime;
using Vex::Utils::DateTime;
using Vex::Utils::PlayerPrefsEx;
using Vex::Utils::UTimeText;

// A loopback port where nothing listens: connections are refused at once.
int ClosedPort() {
    // Port 0 is left in the zeroed address, so the system picks a free port at bind, and
    // getsockname reads back which one. Closing the socket leaves the number without a listener.
    // The port is stored in network byte order, hence ntohs.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// An engine with just the services the time label needs. The clock is fixed at 09:30 UTC and the
// local zone at two hours ahead, so the expected texts do not depend on the machine.
struct TimeRig {
    explicit TimeRig(std::string endpoint) {
        engine.AddService<af::WebClient>();
        auto& endpoints = engine.AddService<Vex::Utils::WebEndpoints>();
        endpoints.timeServer = std::move(endpoint);
        auto& clock = engine.AddService<Vex::Utils::RewardClock>();
        clock.utcNow = [] { return *PlayerPrefsEx::ParseDateTime("2026-03-10T09:30:00"); };
        clock.localOffset = [](DateTime) { return std::chrono::hours{2}; };
    }
    // Builds an object with both a label and the component that writes into it. The type and the
    // run moment are set before any frame has run, so the component starts with them.
    af::Label* Label(UTimeText::TypeTime type) {
        af::Object* o = engine.CreateObject("TimeLabel");
        auto* label = o->AddComponent<af::Label>();
        auto* text = o->AddComponent<UTimeText>();
        text->currentType = type;
        text->Run = Vex::Utils::RunOnState::RunType::BeforeFirstFrame;
        return label;
    }
    // Runs frames until the label has any text at all, an error message included. Callers must
    // still check what the text says.
    bool Until(af::Label* label) {
        return af::test::FramesUntil(engine, [label] { return !label->Text().empty(); });
    }
    af::Engine engine;
};

// One good answer with a trailing newline, one page that is no time, and 404 for the rest.
af::test::TestReply TimeRoute(const std::string& path) {
    if (path == "/now") return af::test::TestReply::Text("2026-03-10T07:15:42Z\n");
    if (path == "/junk") return af::test::TestReply::Text("<html>it works</html>");
    return af::test::TestReply{404, {}, {}};
}

TEST(NetworkTime, TheLabelShowsTheServersTimeInUtcAndLocally) {
    af::test::TestServer server(TimeRoute);
    TimeRig rig(server.Url("/now"));
    af::LogCapture log;
    af::Label* internet = rig.Label(UTimeText::TypeTime::internet);
    af::Label* all = rig.Label(UTimeText::TypeTime::all);
    af::Label* local = rig.Label(UTimeText::TypeTime::local);
    ASSERT_TRUE(rig.Until(internet) && rig.Until(all));
    EXPECT_EQ(internet->Text(), "Network time (UTC+0) = 2026-03-10T07:15:42");
    // The server's 07:15:42 plus the rig's two hours gives 09:15:42. The local label below uses
    // the rig's own clock instead: 09:30 plus two hours.
    EXPECT_EQ(all->Text(), "Network time (UTC+0) = 2026-03-10T07:15:42\nTo local time = 2026-03-10T09:15:42");
    EXPECT_EQ(local->Text(), "Local time = 2026-03-10T11:30:00");
    EXPECT_TRUE(log.Contains("Requesting network time from: " + server.Url("/now")));
    // The connection line may be logged after the labels are filled, so more frames are run for
    // it. The result is not tested here because the next line makes the same check.
    af::test::FramesUntil(rig.engine, [&] { return log.Contains("Connection: "); });
    EXPECT_TRUE(log.Contains("Connection: True"));
}

TEST(NetworkTime, WithoutANetworkTheLabelSaysWhyAndNothingWaitsOnTheMainThread) {
    struct Case {
        const char* what;
        std::string endpoint;
        const char* shown;
    };
    af::test::TestServer server(TimeRoute);
    // Each endpoint fails at a different stage: connecting, the HTTP status, reading the time, and
    // having no address at all. "onnect" leaves out the first letter so that either capitalisation
    // matches.
    const Case cases[] = {
        {"nothing listens", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/now", "onnect"},
        {"the server has no such page", server.Url("/missing"), "HTTP 404"},
        {"the answer is not a time", server.Url("/junk"), "the network time cannot be read from \"<html>it works"},
        {"no endpoint configured", "", "no network-time address is configured"},
    };
    for (const Case& c : cases) {
        TimeRig rig(c.endpoint);
        af::Label* label = rig.Label(UTimeText::TypeTime::all);
        rig.engine.Frame(0.02);  // the request is asked for here and returns at once
        ASSERT_TRUE(rig.Until(label)) << c.what;
        EXPECT_NE(label->Text().find(c.shown), std::string::npos) << c.what << ": " << label->Text();
    }
}

// The callback captures a local by reference, so it must not run once the object that made the
// request is gone. Destroying the object also has to take the request out of the client's pending
// ones.
TEST(NetworkTime, ARequestDiesWithItsSceneObject) {
    af::test::TestServer server([](const std::string&) { return af::test::TestReply{200, {}, {}, af::test::TestReply::Mode::Stall}; });
    TimeRig rig(server.Url("/slow"));
    int calls = 0;
    UTime& time = UTime::Instance(rig.engine);
    time.GetUtcTimeAsync([&](bool, const std::string&, DateTime) { ++calls; });
    // Repeated calls give the same component as long as it lives.
    EXPECT_EQ(&UTime::Instance(rig.engine), &time);
    rig.engine.Destroy(&time.GetObject());
    // Gives a late callback time to show itself before the count is checked.
    af::test::FramesFor(rig.engine, 0.2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rig.engine.RequireService<af::WebClient>().Pending(), 0u);
    EXPECT_TRUE(rig.engine.FindAll<UTime>().empty());
    UTime::Instance(rig.engine);  // a new one on the next request
    EXPECT_EQ(rig.engine.FindAll<UTime>().size(), 1u);
}

TEST(NetworkTime, ServerTextsReadAsUtc) {
    struct Case {
        const char* text;
        const char* utc;  // null: refused
    };
    // The offset is subtracted to reach UTC: 07:15:42+02:00 becomes 05:15:42, and 23:15:42-01:30
    // passes midnight into 11 March. Fractions of a second are cut off, surrounding white space is
    // ignored, and the form with slashes puts the month first.
    const Case cases[] = {
        {"2026-03-10T07:15:42Z", "2026-03-10T07:15:42"},
        {"  2026-03-10T07:15:42\r\n", "2026-03-10T07:15:42"},
        {"2026-03-10T07:15:42.250Z", "2026-03-10T07:15:42"},
        {"2026-03-10T07:15:42+02:00", "2026-03-10T05:15:42"},
        {"2026-03-10T23:15:42-01:30", "2026-03-11T00:45:42"},
        {"03/10/2026 07:15:42", "2026-03-10T07:15:42"},
        {"2026-03-10T07:15:42+25:00", nullptr},
        {"2026-13-10T07:15:42Z", nullptr},
        {"tomorrow", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto parsed = UTime::ParseNetworkTime(c.text);
        if (!c.utc) {
            EXPECT_FALSE(parsed) << c.text;
            // A refused text has no value, so the case ends before the dereference below.
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(PlayerPrefsEx::DateTimeToText(*parsed), c.utc) << c.text;
    }
}

} // namespace
