// The cross-promotion banner against a local list server, the list's format and its bad lines,
// and the social buttons' addresses.
#include <gtest/gtest.h>

#include <fstream>

#include "RewardRig.h"
#include "game/promo/CrossGame.h"
#include "game/promo/CrossPromoBanner.h"
#include "game/promo/PromoPanels.h"
#include "game/promo/VexSocialButtons.h"
#include "game/rewards/WebEndpoints.h"
#include "platform/engine/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/web/WebClient.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestServer.h"
#include "tests/support/WebPump.h"

namespace {

using namespace rewardtest;
using af::test::TestReply;
using Vex::Utils::ParsePromotionList;

// Fields may be separated by semicolons or commas and lines may end in CR LF or LF. Blank lines
// yield no entry, and a missing third field leaves iosId empty.
TEST(PromotionList, TheFormatFromTheListServer) {
    const auto games = ParsePromotionList(
        "https://cdn.example/a.png;com.maker.tanks\r\n\r\n\n"
        "https://cdn.example/b.png,com.maker.planes,1234567\n");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].img, "https://cdn.example/a.png");
    EXPECT_EQ(games[0].bundle, "com.maker.tanks");
    EXPECT_EQ(games[0].iosId, "");
    EXPECT_EQ(games[1].bundle, "com.maker.planes");
    EXPECT_EQ(games[1].iosId, "1234567");
    EXPECT_EQ(games[1].GetUrl(), "market://details?id=com.maker.planes");
}

TEST(PromotionList, BadLinesAreDroppedAndNamed) {
    struct Case {
        std::string line;
        const char* reason;
    };
    // The reasons follow the fields: too few of them, an address that is not http or https, an
    // identifier that is not dotted names each starting with a letter, and an overlong address.
    // Characters such as & and / are refused because the identifier goes into a store link.
    const Case cases[] = {
        {"https://cdn.example/a.png", "fewer than two fields"},
        {"javascript:alert(1);com.maker.tanks", "not an http or https address"},
        {"file:///etc/passwd;com.maker.tanks", "not an http or https address"},
        {"https://cdn.example/a.png;com", "not a package identifier"},
        {"https://cdn.example/a.png;1com.maker", "not a package identifier"},
        {"https://cdn.example/a.png;com..maker", "not a package identifier"},
        {"https://cdn.example/a.png;com.maker&id=evil", "not a package identifier"},
        {"https://cdn.example/a.png;com.maker/../x", "not a package identifier"},
        {"https://cdn.example/" + std::string(3000, 'a') + ".png;com.maker.tanks", "longer than 2048"},
    };
    for (const Case& c : cases) {
        af::LogCapture log;
        const auto games = ParsePromotionList("https://cdn.example/ok.png;com.maker.ok\n" + c.line + "\n");
        ASSERT_EQ(games.size(), 1u) << c.line.substr(0, 60);
        EXPECT_EQ(games[0].bundle, "com.maker.ok");
        EXPECT_TRUE(log.Contains("line 2 dropped")) << c.line.substr(0, 60);
        EXPECT_TRUE(log.Contains(c.reason)) << c.line.substr(0, 60);
    }
    std::string many;
    // 150 well-formed lines with different identifiers, so what limits the result is the cap and
    // not the line checks.
    for (int i = 0; i < 150; ++i) many += "https://cdn.example/p.png;com.maker.app" + std::to_string(i) + "\n";
    EXPECT_EQ(ParsePromotionList(many).size(), Vex::Utils::MaxPromotionEntries);
}

TEST(PromotionList, StoreLinksAndShareValuesAreEscaped) {
    EXPECT_EQ(Vex::Utils::EscapeQueryValue("com.maker_x-1~"), "com.maker_x-1~");
    // Escaping works on UTF-8 bytes: é is C3 A9 and becomes two escapes. A space becomes %20, not
    // a plus sign.
    EXPECT_EQ(Vex::Utils::EscapeQueryValue("a b&c=d?#/é"), "a%20b%26c%3Dd%3F%23%2F%C3%A9");
    // A record made otherwise than from the list still cannot break out of the link.
    EXPECT_EQ((CrossGame{"", "com.x&referrer=evil", ""}).GetUrl(), "market://details?id=com.x%26referrer%3Devil");
}

// Serves a list, a valid picture and a damaged one, and answers 404 elsewhere. The damaged picture
// starts with the real PNG signature, so looking at the first bytes is not enough to reject it.
struct PromoServer {
    explicit PromoServer(std::string list) : list(std::move(list)) {}
    TestReply operator()(const std::string& path) const {
        if (path == "/lists/armorfall/android") return TestReply::Text(list);
        if (path == "/banner.png") return TestReply{200, {}, af::test::PngFile(64, 16, af::test::Gradient(64, 16))};
        if (path == "/broken.png") return TestReply{200, {}, "\x89PNG\r\n\x1a\n broken"};
        return TestReply{404, {}, {}};
    }
    std::string list;
};

// Adds a list server to the reward rig. The server member is built before the constructor's body,
// which needs its address for the endpoint.
struct BannerRig : RewardRig {
    explicit BannerRig(const std::string& list) : server(PromoServer(list)) {
        engine.AddService<af::WebClient>();
        auto& endpoints = engine.AddService<Vex::Utils::WebEndpoints>();
        // The placeholders are filled in by the banner code; the result has to be
        // /lists/armorfall/android, the one list path that the server answers.
        endpoints.bannerServerURL = server.Url("/lists/{0}/{1}");
    }
    std::string Url(const std::string& path) const { return server.Url(path); }
    af::test::TestServer server;
};

TEST(CrossPromoBanner, ShowsAnotherGamesPictureAndATapOpensItsStorePage) {
    // Pictures come from a server of their own because the list has to contain their address
    // before the rig, and with it the list server, can be built.
    af::test::TestServer pictures(PromoServer(""));
    // The first entry is this game's own identifier with an address that is not meant to be
    // fetched. The second is the one that may be shown.
    BannerRig rig("https://127.0.0.1:1/never.png;com.armorfall.game\n" + pictures.Url("/banner.png") +
                  ";com.maker.planes;99\n");
    CrossPromoBanner* banner = BuildCrossPromoBanner(rig.engine, rig.canvas);
    EXPECT_FALSE(banner->CanvasBanner()->IsEnabled());
    // The canvas stays off until both list and picture have arrived, which takes a number of
    // frames.
    ASSERT_TRUE(af::test::FramesUntil(rig.engine, [&] { return banner->CanvasBanner()->IsEnabled(); }));
    ASSERT_EQ(banner->tempBase.size(), 1u);  // this game left out
    EXPECT_EQ(banner->bannerAppURL, "market://details?id=com.maker.planes");
    const af::PictureStore::Picture* p = rig.engine.RequireService<af::PictureStore>().Find(CrossPromoBanner::PictureKey);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 64);
    // The image refers to the picture by its key in the store, so the downloaded pixels must be
    // stored under exactly this key.
    EXPECT_EQ(banner->uiBannerImg->sprite, CrossPromoBanner::PictureKey);

    af::LogCapture log;
    ASSERT_TRUE(rig.Click("CrossPromoBanner/BtnBanner"));
    EXPECT_EQ(rig.opened, std::vector<std::string>{"market://details?id=com.maker.planes"});
    EXPECT_TRUE(log.Contains("OPEN market://details?id=com.maker.planes"));
    // A tap opens the store page and also takes the banner away.
    EXPECT_FALSE(banner->CanvasBanner()->IsEnabled());
}

// Every way of having nothing to show must end alike: the attempt finishes, the canvas stays off
// and no store address is left behind for a tap to open.
TEST(CrossPromoBanner, StaysHiddenWhenAnythingIsMissing) {
    af::test::TestServer pictures(PromoServer(""));
    struct Case {
        const char* what;
        std::string list;
        bool reachable;
    };
    // The last list is 40 * 1024 = 40960 bytes, over the limit of 32768. The third has a picture
    // that would load, so it is left out for its identifier alone.
    const Case cases[] = {
        {"no list server", "", false},
        {"an empty list", "", true},
        {"only this game", pictures.Url("/banner.png") + ";com.armorfall.game", true},
        {"only bad lines", "not a line\n;;;\n", true},
        {"a broken picture", pictures.Url("/broken.png") + ";com.maker.planes", true},
        {"a picture that is not there", pictures.Url("/gone.png") + ";com.maker.planes", true},
        {"a list over 32 KiB", std::string(40 * 1024, '#'), true},
    };
    for (const Case& c : cases) {
        BannerRig rig(c.list);
        // The address is replaced before the banner is built and before any frame runs, so the
        // first request already goes to the unreachable one.
        if (!c.reachable) rig.engine.RequireService<Vex::Utils::WebEndpoints>().bannerServerURL = "http://127.0.0.1:1/{0}";
        CrossPromoBanner* banner = BuildCrossPromoBanner(rig.engine, rig.canvas);
        // Waits for the counter of finished attempts rather than for the canvas: the canvas is off
        // from the beginning and would not tell a failure from an attempt still running.
        ASSERT_TRUE(af::test::FramesUntil(rig.engine, [&] { return banner->showsFinished == 1; })) << c.what;
        EXPECT_FALSE(banner->CanvasBanner()->IsEnabled()) << c.what;
        EXPECT_TRUE(banner->bannerAppURL.empty()) << c.what;
    }
}

TEST(CrossPromoBanner, NothingIsDownloadedBeforeShowWhenItDoesNotShowOnStart) {
    af::test::TestServer pictures(PromoServer(""));
    BannerRig rig(pictures.Url("/banner.png") + ";com.maker.planes");
    CrossPromoBanner* banner = BuildCrossPromoBanner(rig.engine, rig.canvas);
    // Set after building but before the first frame, in time for the banner's start.
    banner->showOnStart = false;
    af::test::FramesFor(rig.engine, 0.3);
    // 0.3 s is twice the 0.15 s wait, so a download begun at start would have shown up here.
    EXPECT_EQ(rig.server.Requests(), 0);
    EXPECT_EQ(banner->delay, -1);
    // Show has to begin the same sequence by hand: first the wait, then the list, then the
    // picture.
    banner->Show();
    rig.Frames(5);  // 0.1 s: the 0.15 s wait is not over
    EXPECT_EQ(rig.server.Requests(), 0);
    ASSERT_TRUE(af::test::FramesUntil(rig.engine, [&] { return banner->CanvasBanner()->IsEnabled(); }));
    EXPECT_EQ(banner->GetCompanyName(), "armorfall");
}

// The endpoints must be registered before the buttons are built, and one frame has to pass so that
// their start code can compute the addresses.
struct SocialRig : RewardRig {
    SocialRig() {
        auto& e = engine.AddService<Vex::Utils::WebEndpoints>();
        e.storePage = "https://store.example/store/apps/details";
        e.facebookShare = "https://social.example/sharer.php";
        e.vkShare = "https://other.example/share.php";
        // Both prefixes are ten characters long, and this game's com.armorfall.game begins with
        // the second.
        e.privacy = {{"com.maker.", "https://maker.example/privacy-a"}, {"com.armorf", "https://armorfall.example/privacy"}};
        social = BuildSocialButtons(engine, canvas);
        Frame();
    }
    Vex::Utilites::VexSocialButtons* social = nullptr;
};

TEST(SocialButtons, PrivacyByPrefixAndShareAddressesWithEscapedValues) {
    SocialRig rig;
    auto* s = rig.social;
    EXPECT_EQ(s->bundle, "com.armorfall.game");
    EXPECT_EQ(s->GetPrivacyURL(), "https://armorfall.example/privacy");
    // The whole store link is a single query value, so its own : / ? and = are escaped too.
    // Otherwise its ?id= would be read as part of the outer address.
    const std::string store = "https%3A%2F%2Fstore.example%2Fstore%2Fapps%2Fdetails%3Fid%3Dcom.armorfall.game";
    EXPECT_EQ(s->GetFacebookURL(), "https://social.example/sharer.php?u=" + store);

    struct Case {
        std::string title, description, url;
    };
    // An empty title or description leaves out its parameter altogether instead of sending an
    // empty one. In the last row the & and # would cut the address short if they were not escaped.
    const Case cases[] = {
        {"", "", "https://other.example/share.php?url=" + store},  // ends with the package identifier
        {"Armorfall", "", "https://other.example/share.php?url=" + store + "&title=Armorfall"},
        {"Tanks & more", "Win #1?", "https://other.example/share.php?url=" + store + "&title=Tanks%20%26%20more&description=Win%20%231%3F"},
    };
    for (const Case& c : cases) {
        s->title = c.title;
        s->description = c.description;
        EXPECT_EQ(s->GetVkURL(), c.url);
    }

    ASSERT_TRUE(rig.Click("VexSocialButtons/privacyButton"));
    ASSERT_TRUE(rig.Click("VexSocialButtons/facebookButton"));
    ASSERT_TRUE(rig.Click("VexSocialButtons/vkButton"));
    ASSERT_EQ(rig.opened.size(), 3u);  // the addresses computed at start
    EXPECT_EQ(rig.opened[0], "https://armorfall.example/privacy");
    // The loop above left other texts in title and description. The button still opens the address
    // with the original ones, so later changes to these fields do not reach the buttons.
    EXPECT_EQ(rig.opened[2], "https://other.example/share.php?url=" + store + "&title=Armorfall&description=WWII%20tank%20battles");
}

TEST(SocialButtons, AnUnknownOrShortIdentifierHasNoPrivacyPageAndOpensNothing) {
    SocialRig rig;
    // The first is long enough but matches no prefix. The second has seven characters, fewer than
    // the ten of a prefix, so it must not count as a match for com.armorf either.
    for (const char* bundle : {"org.other.game", "com.arm"}) {
        rig.social->bundle = bundle;
        af::LogCapture log;
        EXPECT_EQ(rig.social->GetPrivacyURL(), "");
        EXPECT_TRUE(log.Contains("Brindlecrest.Utilites.VexSocialButtons: Unknown account")) << bundle;
    }
    rig.social->SetUpButton(rig.social->privacyButton, "");
    rig.opened.clear();
    // While the rig's opener is set, addresses end up in its list of opened ones. Clearing it lets
    // the application's own check answer, and an empty address is refused as well.
    rig.engine.app.urlOpener = nullptr;  // the real opener refuses what is not http(s) or the store
    EXPECT_FALSE(rig.engine.app.OpenURL("javascript:alert(1)"));
    EXPECT_FALSE(rig.engine.app.OpenURL(""));
}

// Settings come from the build's file first, and a file of the same name in the data folder
// replaces the keys it contains.
TEST(WebEndpoints, TheBuildsFileAndTheDataFoldersOverrideAreChecked) {
    af::test::ScratchFolder folder;
    const std::filesystem::path assets = folder / "assets", data = folder / "data";
    std::filesystem::create_directories(assets);
    std::filesystem::create_directories(data);
    std::ofstream(assets / "web-endpoints.json") << R"({"timeServer": "", "bannerServerURL": "https://lists.example/{0}/{1}.txt",
        "storePage": "https://store.example/details", "facebookShare": "", "vkShare": "",
        "privacy": [{"prefix": "com.armorf", "url": "https://armorfall.example/p"}]})";
    auto e = Vex::Utils::WebEndpoints::Load(assets, data);
    EXPECT_EQ(e.bannerServerURL, "https://lists.example/{0}/{1}.txt");
    std::ofstream(data / "web-endpoints.json") << R"({"timeServer": "http://127.0.0.1:8080/now"})";
    // The override holds one key. The store page and the privacy list must therefore still be
    // those of the build's file.
    e = Vex::Utils::WebEndpoints::Load(assets, data);
    EXPECT_EQ(e.timeServer, "http://127.0.0.1:8080/now");
    EXPECT_EQ(e.storePage, "https://store.example/details");  // kept from the build's file
    ASSERT_EQ(e.privacy.size(), 1u);

    const auto authored = Vex::Utils::WebEndpoints::Load(ARMORFALL_TEST_ASSETS, "");
    EXPECT_FALSE(authored.storePage.empty());

    struct Case {
        const char* json;
        const char* message;
    };
    // Each case breaks one rule: the scheme, a placeholder other than {0} and {1}, a prefix of
    // seven characters instead of ten, a script address, a number where text belongs, and a key
    // with the wrong capitalisation. An unknown key is an error, so a typing mistake does not pass
    // silently.
    const Case cases[] = {
        {R"({"timeServer": "ftp://time.example/"})", "web-endpoints.json.timeServer: an http or https address"},
        {R"({"bannerServerURL": "https://lists.example/{2}"})", "web-endpoints.json.bannerServerURL: no placeholders"},
        {R"({"privacy": [{"prefix": "com.arm", "url": "https://a.example/"}]})", "privacy[0].prefix"},
        {R"({"privacy": [{"prefix": "com.armorf", "url": "javascript:x"}]})", "privacy[0].url"},
        {R"({"storePage": 5})", "web-endpoints.json.storePage"},
        {R"({"timeserver": ""})", "timeserver"},
    };
    for (const Case& c : cases) {
        // Each case replaces the override of the one before, while the build's file stays valid,
        // so the error can come from the override alone.
        std::ofstream(data / "web-endpoints.json", std::ios::trunc) << c.json;
        try {
            Vex::Utils::WebEndpoints::Load(assets, data);
            // Reached when the bad file was accepted without an exception.
            ADD_FAILURE() << c.json;
        } catch (const std::exception& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
        }
    }
}

} // namespace
