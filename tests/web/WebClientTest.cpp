// The web client against servers of our own on 127.0.0.1: plain HTTP, and HTTPS with a test
// authority made for the run. Nothing here leaves the machine.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "../support/ScratchFolder.h"
#include "../support/TestPictures.h"
#include "../support/TestServer.h"
#include "../support/WebPump.h"
#include "platform/engine/Engine.h"
#include "platform/web/WebClient.h"

namespace {

using af::test::TestReply;

// Answers from the path alone and keeps no state between requests, so tests can ask in any order
// or all at once. otherServer matters only to /to-plain, which puts it in front of /hello.
TestReply Route(const std::string& path, const std::string& otherServer = {}) {
    if (path == "/hello") return TestReply::Text("hello from the test server");
    if (path == "/missing") return TestReply{404, {}, "no such page"};
    if (path == "/stall") return TestReply{200, {}, {}, TestReply::Mode::Stall};
    // 100 * 1024 = 102400 bytes, well over the 65536 that the text requests here are held to.
    if (path == "/big") return TestReply::Text(std::string(100 * 1024, 'b'));
    if (path == "/endless") return TestReply{200, {}, {}, TestReply::Mode::Endless};
    if (path == "/loop") return TestReply::Redirect("/loop");
    if (path.rfind("/redirect/", 0) == 0) {
        // "/redirect/" is 10 characters long, so the rest is the number of redirects left:
        // /redirect/3 leads to 2, 1 and 0, and 0 answers with the text.
        const int left = std::stoi(path.substr(10));
        return left == 0 ? TestReply::Text("arrived") : TestReply::Redirect("/redirect/" + std::to_string(left - 1));
    }
    if (path == "/to-plain") return TestReply::Redirect(otherServer + "/hello");
    if (path == "/ok.png") return TestReply{200, {}, af::test::PngFile(4, 3, af::test::Gradient(4, 3))};
    // The PNG signature is intact, so the bytes pass for a PNG and fail later, as malformed.
    if (path == "/bad.png") return TestReply{200, {}, std::string("\x89PNG\r\n\x1a\n", 8) + "not really"};
    return TestReply{404, {}, {}};
}

// What one request's callback reported. response stays empty until the callback runs, and calls is
// a count rather than a flag so that a second call would show as well. Only Text() records the
// thread.
struct Outcome {
    std::optional<af::WebResponse> response;
    std::optional<af::WebPicture> picture;
    std::thread::id thread;
    int calls = 0;
};

// Holds one engine, the client under test and the outcomes of its requests. A test calls Client()
// first, since Text() and Picture() use the client unchecked, then asks, then runs frames with
// Finish(). The client is declared after the engine it is built on, so it is destroyed before it.
class WebClientTest : public ::testing::Test {
protected:
    af::WebClient& Client(af::WebSettings settings = {}) {
        // A second call replaces the client: the new one is built first, then the old one is
        // destroyed.
        client = std::make_unique<af::WebClient>(engine, settings);
        return *client;
    }
    Outcome& Text(const std::string& url) {
        // Each Outcome has its own heap allocation, so the pointer in the callback and the
        // returned reference stay valid when later requests make the vector grow.
        auto& o = outcomes.emplace_back(std::make_unique<Outcome>());
        Outcome* out = o.get();
        client->GetText(url, [out](const af::WebResponse& r) {
            out->response = r;
            out->thread = std::this_thread::get_id();
            out->calls++;
        });
        return *out;
    }
    Outcome& Picture(const std::string& url) {
        auto& o = outcomes.emplace_back(std::make_unique<Outcome>());
        Outcome* out = o.get();
        client->GetPicture(url, [out](const af::WebResponse& r, const std::optional<af::WebPicture>& p) {
            out->response = r;
            out->picture = p;
            out->calls++;
        });
        return *out;
    }
    // Callbacks arrive during engine frames, so waiting means running frames; sleeping here would
    // deliver nothing.
    bool Finish(const Outcome& o) {
        return af::test::FramesUntil(engine, [&] { return o.calls > 0; });
    }

    af::Engine engine;
    std::unique_ptr<af::WebClient> client;
    std::vector<std::unique_ptr<Outcome>> outcomes;
};

TEST_F(WebClientTest, TextArrivesOnTheMainThreadDuringAFrameNotInsideTheCall) {
    af::test::TestServer server([](const std::string& p) { return Route(p); });
    Client();
    Outcome& o = Text(server.Url("/hello"));
    // Even a quick answer must wait for a frame: the request counts as pending and its callback
    // has not run.
    EXPECT_EQ(o.calls, 0);
    EXPECT_EQ(client->Pending(), 1u);
    ASSERT_TRUE(Finish(o));
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.thread, std::this_thread::get_id());
    EXPECT_TRUE(o.response->Succeeded()) << o.response->error;
    EXPECT_EQ(o.response->status, 200);
    EXPECT_EQ(o.response->body, "hello from the test server");
    EXPECT_EQ(client->Pending(), 0u);
}

TEST_F(WebClientTest, EveryBoundBitesWithAReasonAndNoBody) {
    af::test::TestServer server([](const std::string& p) { return Route(p); });
    af::WebSettings s;
    // Keeps the wait for /stall short; the limit holds for the other requests of this client too.
    s.totalTimeoutSeconds = 0.3;
    s.maxRedirects = 3;
    Client(s);
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"/missing", "HTTP 404"},
        {"/stall", "timed out"},
        {"/big", "larger than 65536 bytes"},  // announced by its length: refused before the body
        {"/endless", "larger than 65536 bytes"},  // no length: cut off at the limit
        {"/redirect/4", "more than 3 redirects"},
        {"/loop", "more than 3 redirects"},
    };
    // Keeps the order of cases, so asked[i] belongs to cases[i] whichever answer comes first.
    std::vector<Outcome*> asked;
    for (const Case& c : cases) asked.push_back(&Text(server.Url(c.path)));  // all at once
    for (size_t i = 0; i < asked.size(); ++i) {
        ASSERT_TRUE(Finish(*asked[i])) << cases[i].path;
        const af::WebResponse& r = *asked[i]->response;
        EXPECT_FALSE(r.Succeeded()) << cases[i].path;
        EXPECT_NE(r.error.find(cases[i].reason), std::string::npos) << cases[i].path << ": " << r.error;
        EXPECT_TRUE(r.body.empty()) << cases[i].path;
    }
    // Within the bound, the same redirects are followed.
    Outcome& three = Text(server.Url("/redirect/3"));
    // Exactly three redirects (3 to 2, 2 to 1, 1 to 0) with a limit of 3, so the limit itself is
    // still allowed; /redirect/4 above needs one more.
    ASSERT_TRUE(Finish(three));
    EXPECT_EQ(three.response->body, "arrived") << three.response->error;
}

TEST_F(WebClientTest, AddressesThatAreNotHttpAreRefusedWithoutTouchingTheNetwork) {
    Client();
    // Other schemes, a missing host, and a space or line break in the address. The refusal also
    // comes through the callback, which is why each one is waited for.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "market://details?id=a.b", "http://",
                            "https:///path", "http://host/with space", "http://host/\nline", "javascript:alert(1)"}) {
        Outcome& o = Text(url);
        ASSERT_TRUE(Finish(o)) << url;
        EXPECT_NE(o.response->error.find("not an http or https address"), std::string::npos) << url;
    }
}

TEST_F(WebClientTest, RequestsBeyondTheLimitAreRefusedAtOnce) {
    af::test::TestServer server([](const std::string& p) { return Route(p); });
    af::WebSettings s;
    s.maxRequests = 2;
    s.totalTimeoutSeconds = 0.3;
    Client(s);
    // These two stalled requests fill the limit of 2, so the third is one too many.
    Outcome& a = Text(server.Url("/stall"));
    Outcome& b = Text(server.Url("/stall"));
    Outcome& c = Text(server.Url("/stall"));
    ASSERT_TRUE(Finish(c));
    EXPECT_NE(c.response->error.find("too many downloads"), std::string::npos) << c.response->error;
    EXPECT_EQ(a.calls + b.calls, 0);  // still stalled: the refusal did not wait for them
    // Both stalled requests must still end with a callback of their own once the time limit
    // passes.
    ASSERT_TRUE(Finish(a) && Finish(b));
}

TEST_F(WebClientTest, ACancelledRequestNeverCallsBackAndNeitherDoesAClientThatIsGone) {
    af::test::TestServer server([](const std::string& p) { return Route(p); });
    Client();
    Outcome& cancelled = Text(server.Url("/hello"));
    // The first request of a new client has the number 1. The second Cancel returns false because
    // that request is already gone.
    EXPECT_TRUE(client->Cancel(1));
    EXPECT_FALSE(client->Cancel(1));
    // A later request that completes, and 0.1 s of frames after it, give the cancelled one ample
    // chance to call back if it were going to.
    Outcome& after = Text(server.Url("/hello"));
    ASSERT_TRUE(Finish(after));
    af::test::FramesFor(engine, 0.1);
    EXPECT_EQ(cancelled.calls, 0);

    // Stalled on purpose, so that the transfer is still open when the client is destroyed.
    Outcome& orphan = Text(server.Url("/stall"));
    client.reset();  // with a transfer in flight: returns, and the callback is dropped
    af::test::FramesFor(engine, 0.1);
    EXPECT_EQ(orphan.calls, 0);
}

TEST_F(WebClientTest, PicturesDecodeOnTheWorkerAndBrokenOnesAreDropped) {
    af::test::TestServer server([](const std::string& p) { return Route(p); });
    Client();
    Outcome& good = Picture(server.Url("/ok.png"));
    Outcome& bad = Picture(server.Url("/bad.png"));
    Outcome& text = Picture(server.Url("/hello"));
    ASSERT_TRUE(Finish(good) && Finish(bad) && Finish(text));
    ASSERT_TRUE(good.picture) << good.response->error;
    EXPECT_EQ(good.picture->width, 4);
    EXPECT_EQ(good.picture->rgba, af::test::Gradient(4, 3));
    EXPECT_FALSE(bad.picture);
    EXPECT_NE(bad.response->error.find("malformed"), std::string::npos) << bad.response->error;
    // The download itself went well here; the decoder's refusal is what fills the response's
    // error.
    EXPECT_FALSE(text.picture);
    EXPECT_NE(text.response->error.find("not a PNG or JPEG"), std::string::npos) << text.response->error;
}

TEST_F(WebClientTest, AnImageLargerThanItsByteLimitIsNotDownloaded) {
    af::test::TestServer server([](const std::string& p) { return Route(p); });
    af::WebSettings s;
    // Any PNG is longer than this: its signature and header chunk alone take 8 + 25 = 33 bytes.
    s.maxPictureBytes = 16;
    Client(s);
    Outcome& o = Picture(server.Url("/ok.png"));
    ASSERT_TRUE(Finish(o));
    EXPECT_FALSE(o.picture);
    EXPECT_NE(o.response->error.find("larger than 16 bytes"), std::string::npos) << o.response->error;
}

// Adds HTTPS to the fixture. Each test gets two new authorities, but only the first is written to
// test-ca.pem, so a client made with Trusting() has no reason to accept a certificate signed by
// the second.
class WebTlsTest : public WebClientTest {
protected:
    void SetUp() override {
        trusted = af::test::MakeAuthority("Armorfall test authority");
        stranger = af::test::MakeAuthority("Somebody else's authority");
        af::test::WritePem(trusted, folder / "test-ca.pem");
    }
    af::WebSettings Trusting() {
        af::WebSettings s;
        s.caFile = (folder / "test-ca.pem").string();
        return s;
    }
    af::test::ScratchFolder folder;
    af::test::Identity trusted, stranger;
};

TEST_F(WebTlsTest, AServerSignedByTheTrustedAuthorityIsAccepted) {
    // Declared before the server, which is given its address, so it outlives the server.
    af::test::Identity identity = af::test::MakeServer(trusted, "localhost", true);
    af::test::TestServer server([](const std::string& p) { return Route(p); }, &identity);
    Client(Trusting());
    Outcome& o = Text(server.Url("/hello"));
    ASSERT_TRUE(Finish(o));
    EXPECT_TRUE(o.response->Succeeded()) << o.response->error;
    EXPECT_EQ(o.response->body, "hello from the test server");
}

TEST_F(WebTlsTest, UntrustedOrMisnamedServersAreRefused) {
    af::test::Identity unknownIssuer = af::test::MakeServer(stranger, "localhost", true);
    af::test::Identity otherHost = af::test::MakeServer(trusted, "elsewhere.test", false);
    af::test::Identity good = af::test::MakeServer(trusted, "localhost", true);
    struct Case {
        const char* what;
        const af::test::Identity* identity;
        bool trustTestAuthority;
    };
    // One thing is wrong in each case: the issuer, then the host name under the right issuer, then
    // the client's settings, which name no authority file although the certificate is the good
    // one.
    const Case cases[] = {
        {"signed by an authority we do not trust", &unknownIssuer, true},
        {"issued for another host name", &otherHost, true},
        {"our test authority is not among the system's", &good, false},
    };
    for (const Case& c : cases) {
        af::test::TestServer server([](const std::string& p) { return Route(p); }, c.identity);
        // Each case needs its own client, because the authority file is part of the settings a
        // client is built with.
        Client(c.trustTestAuthority ? Trusting() : af::WebSettings{});
        Outcome& o = Text(server.Url("/hello"));
        ASSERT_TRUE(Finish(o)) << c.what;
        EXPECT_FALSE(o.response->Succeeded()) << c.what;
        EXPECT_NE(o.response->error.find("certificate"), std::string::npos) << c.what << ": " << o.response->error;
        EXPECT_TRUE(o.response->body.empty()) << c.what;
    }
}

TEST_F(WebTlsTest, AnHttpsDownloadIsNotRedirectedToPlainHttp) {
    af::test::TestServer plain([](const std::string& p) { return Route(p); });
    af::test::Identity identity = af::test::MakeServer(trusted, "localhost", true);
    // The plain server has to be running first, because its base address goes into the secure
    // server's redirect.
    const std::string plainBase = plain.Url("");
    af::test::TestServer secure([plainBase](const std::string& p) { return Route(p, plainBase); }, &identity);
    Client(Trusting());
    Outcome& o = Text(secure.Url("/to-plain"));
    ASSERT_TRUE(Finish(o));
    EXPECT_FALSE(o.response->Succeeded());
    // A failed response alone could also come from a request that was sent and then rejected; the
    // count of 0 shows that the plain server was not asked at all.
    EXPECT_EQ(plain.Requests(), 0);
}

} // namespace
