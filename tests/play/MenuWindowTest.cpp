// The menu in a window, drawn offscreen: the game opens in it with every tank's picture drawn
// from its model, the preparation screen shows the turning tank through its view area, Escape
// closes an advertisement without leaving the screen under it, a script in the window writes
// its screenshots, and a battle started from the menu is recorded. Every case skips, saying why,
// without a GL context.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "game/ads/VexAdsManager.h"
#include "game/app/BattleRecording.h"
#include "game/app/GameRuntime.h"
#include "game/app/StateHash.h"
#include "game/app/ScriptRunner.h"
#include "game/app/window/MenuPictures.h"
#include "game/app/window/PlaySession.h"
#include "game/menu/MenuManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/WidgetRect.h"
#include "tests/play/ReplayCheck.h"

namespace fs = std::filesystem;

namespace {

class MenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder = fs::temp_directory_path() / ("af-menu-window-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        options.dataFolder = folder / "data";
        options.assetFolder = ARMORFALL_TEST_ASSETS;
        options.seed = 5;
        options.width = 640;
        options.height = 360;
        options.vsync = false;
        options.audio = false;
        options.shadows = app::ShadowChoice::Off;
        options.scripted = true;
        std::string error;
        session = app::PlaySession::Open(options, &error);
        if (!session && std::getenv("ARMORFALL_REQUIRE_GL")) FAIL() << "no window with a GL context (" << error << ")";
        if (!session) GTEST_SKIP() << "no window with a GL context here (" << error << ")";
        session->Runtime().OpenMenu();
        Frames(2);
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(folder);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->Frame();
    }
    af::Engine& Engine() { return session->Runtime().Engine(); }
    // The steps of a script, played in this window.
    int Play(const std::string& text) {
        std::istringstream in(text);
        const auto steps = app::ParseScript(in);
        struct Host : app::ScriptHost {
            explicit Host(app::PlaySession& s) : session(s) {}
            af::Engine& Engine() override { return session.Runtime().Engine(); }
            void Frame() override { session.Frame(); }
            bool Draws() const override { return true; }
            bool Screenshot(const std::string& f, std::string* why) override { return session.Screenshot(f, why); }
            app::PlaySession& session;
        } host(*session);
        app::ScriptRunner runner(host, nullptr);
        const app::ScriptResult r = runner.Run(steps);
        EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
        return r.ok ? 0 : 1;
    }
    af::UiBox Rect(const std::string& path) {
        auto found = app::FindWidgets(Engine(), path);
        return found.empty() ? af::UiBox{} : af::EnsureWidgetRect(*found.front()).ScreenRect();
    }
    // Distinct colours (5 bits a channel) inside a box of the last frame.
    int Colours(af::UiBox box) {
        int w = 0, h = 0;
        const auto pixels = session->Renderer().ReadPixels(w, h);
        std::set<int> seen;
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.Bottom()) && y < h; ++y)
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.Right()) && x < w; ++x) {
                const auto* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                seen.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            }
        return static_cast<int>(seen.size());
    }
    std::vector<std::uint8_t> Pixels(af::UiBox box) {
        int w = 0, h = 0;
        const auto pixels = session->Renderer().ReadPixels(w, h);
        std::vector<std::uint8_t> out;
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.Bottom()) && y < h; ++y)
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.Right()) && x < w; ++x)
                out.insert(out.end(), &pixels[(static_cast<size_t>(y) * w + x) * 4],
                           &pixels[(static_cast<size_t>(y) * w + x) * 4] + 3);
        return out;
    }

    fs::path folder;
    app::PlayOptions options;
    std::unique_ptr<app::PlaySession> session;
};

} // namespace

TEST_F(MenuWindowTest, TheGameOpensInTheMenuWithEveryTanksPictureDrawnFromItsModel) {
    ASSERT_NE(session->Pictures(), nullptr);
    // The menu is up first; the pictures follow, one a frame.
    Frames(13);
    EXPECT_EQ(session->Pictures()->TanksDrawn(), 8);
    EXPECT_EQ(session->Pictures()->MapsDrawn(), 4);
    EXPECT_EQ(Engine().SceneName(), "Menu");
    ASSERT_NE(MenuManager::instance(Engine()), nullptr);
    // The allies' card shows the T-34 as its model looks: many shades where a missing picture
    // would be one flat rectangle.
    const af::UiBox picture = Rect("allyTeamButton/Picture");
    ASSERT_GT(picture.w, 50.0f);
    EXPECT_GT(Colours(picture), 40);
}

// The first screen's pictures come first, and until a picture is drawn its place is a faint
// shade over the card, not a white box.
TEST_F(MenuWindowTest, APictureNotYetDrawnIsAFaintShadeAndTheFirstScreensComeFirst) {
    ASSERT_NE(session->Pictures(), nullptr);
    ASSERT_EQ(session->Pictures()->TanksDrawn() + session->Pictures()->MapsDrawn(), 1) << "one a frame after the first";
    auto mean = [&](af::UiBox box) {
        int w = 0, h = 0;
        const auto pixels = session->Renderer().ReadPixels(w, h);
        long sum = 0, n = 0;
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.Bottom()) && y < h; ++y)
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.Right()) && x < w; ++x, ++n)
                for (int c = 0; c < 3; ++c) sum += pixels[(static_cast<size_t>(y) * w + x) * 4 + c];
        return n ? static_cast<double>(sum) / (3.0 * n) : 0.0;
    };
    const af::UiBox germany = Rect("germanyTeamButton/Picture");
    ASSERT_GT(germany.w, 50.0f);
    EXPECT_LT(mean(germany), 60) << "the second side's tank is not drawn yet: a dark shade";
    EXPECT_LE(Colours(germany), 3);
    Frames(2);
    EXPECT_EQ(session->Pictures()->TanksDrawn(), 2) << "both free tanks before anything else";
    EXPECT_GT(Colours(germany), 40) << "and now the picture";
}

TEST_F(MenuWindowTest, ThePreparationScreenShowsTheTankTurningOnItsStand) {
    // A first start has the daily reward over the mode screen: claim it, then on.
    ASSERT_EQ(Play("click allyTeamButton\nclick OnCloseClick\nclick missonsButton\nclick LevelButton:0\nwait 0.2\n"), 0);
    const af::UiBox stand = Rect("standArea");
    const af::UiBox panel = Rect("prepare/panel");
    ASSERT_GT(stand.w, 100.0f);
    // The middle of the view area, where the tank stands.
    const af::UiBox middle{stand.x + stand.w * 0.3f, stand.y + stand.h * 0.3f, stand.w * 0.4f, stand.h * 0.4f};
    EXPECT_GT(Colours(middle), 20) << "the 3D world shows through the view area";
    const auto before = Pixels(middle);
    const auto panelBefore = Pixels({panel.x + 10, panel.y + 10, 60, 30});
    Frames(30);  // a second: the stand has turned twelve degrees
    EXPECT_NE(Pixels(middle), before) << "the tank turns";
    EXPECT_EQ(Pixels({panel.x + 10, panel.y + 10, 60, 30}), panelBefore) << "the panel beside it stays";
}

TEST_F(MenuWindowTest, EscapeClosesAnAdvertisementWithoutLeavingTheScreenBeneath) {
    VexAdsManager* ads = VexAdsManager::Instance(Engine());
    ASSERT_NE(ads, nullptr);
    for (int i = 0; i < 60 && !ads->IsAvailableInterstitialAds(); ++i) Frames(1);
    ads->ShowInterstitial();
    auto& house = dynamic_cast<af::HouseAdsProvider&>(Engine().RequireService<af::AdsService>().Provider());
    ASSERT_NE(house.Card(), nullptr);
    auto escape = [&] {
        auto& input = Engine().RequireService<af::InputSystem>();
        input.Queue(af::InputEvent::KeyDown(af::Key::Escape));
        Frames(1);
        input.Queue(af::InputEvent::KeyUp(af::Key::Escape));
        Frames(1);
    };
    escape();  // too early: the card cannot be closed yet, and the key goes nowhere else
    EXPECT_NE(house.Card(), nullptr);
    EXPECT_FALSE(Engine().QuitRequested());
    Frames(75);  // two and a half seconds
    escape();
    EXPECT_EQ(house.Card(), nullptr);
    EXPECT_FALSE(Engine().QuitRequested()) << "the first screen's Escape quits; one that closed the card does not";
    EXPECT_TRUE(app::IsShown(*app::FindWidgets(Engine(), "chooseSide").front()));
    escape();
    EXPECT_TRUE(Engine().QuitRequested());
}

TEST_F(MenuWindowTest, AScriptInTheWindowWritesWholeScreenshots) {
    const fs::path side = folder / "side.png", modes = folder / "modes.png";
    fs::create_directories(folder);
    ASSERT_EQ(Play("screenshot " + side.string() + "\nclick allyTeamButton\nscreenshot " + modes.string() + "\n"), 0);
    ASSERT_TRUE(fs::exists(side));
    ASSERT_TRUE(fs::exists(modes));
    EXPECT_GT(fs::file_size(side), 5000u);
    std::ifstream a(side, std::ios::binary), b(modes, std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
    EXPECT_NE(first, second) << "two screens, two pictures";
}

// A battle started from the menu's battle button, in the window: recorded into the data folder's
// replays/ from its scene's build, and, left from the pause popup, written as it stood; it
// replays headless to the state the window left it in.
TEST_F(MenuWindowTest, ABattleStartedFromTheMenuIsRecordedAndReplaysToTheStateItWasLeftIn) {
    ASSERT_EQ(Play("click allyTeamButton\nclick DailyRewardPanel/OnCloseClick\nclick missonsButton\n"
                   "click LevelButton:0\nclick battleButton\nuntil-visible PauseButton 60\nautopilot on\n"
                   "wait 2\nclick PauseButton\n"),
              0);
    const app::BattleRecording* recording = session->Recording();
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(recording->Recording()) << "the battle is being recorded";
    const fs::path file = recording->File();
    EXPECT_EQ(file.parent_path(), options.dataFolder / "replays");
    const std::uint64_t left = app::BattleStateHash(Engine());  // paused: it stays so until the scene goes
    ASSERT_EQ(Play("click PausePopup/Menu\nuntil-scene Menu 30\n"), 0);
    ASSERT_EQ(recording->Files(), std::vector<fs::path>{file}) << "written when its scene went";

    const app::Replay recorded = app::ReadReplayFile(file);
    EXPECT_EQ(recorded.result, "stopped");
    EXPECT_EQ(recorded.start.choice.mode, GameMode::Missions);
    EXPECT_EQ(recorded.start.choice.map, "Steppe");
    EXPECT_EQ(recorded.endHash, left);
    EXPECT_GE(recorded.checkpoints.size(), 9u) << "two seconds of battle: 100 steps";
    af::test::ExpectReplaysTo(recorded, left, options.dataFolder / "navcache");
}
