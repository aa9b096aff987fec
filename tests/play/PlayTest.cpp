// The game in a window, drawn offscreen (no display needed): a real battle through the whole
// front end, its pixels looked at, and the devices' way into the battle checked end to end.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "game/app/GameRuntime.h"
#include "game/app/StateHash.h"
#include "game/app/BattleRecording.h"
#include "game/app/window/ReplayViewer.h"
#include "game/app/window/BattleDressing.h"
#include "game/app/window/FrameRateMeter.h"
#include "game/app/window/LoadingScreen.h"
#include "game/app/window/PlaySession.h"
#include "game/app/window/ShellStock.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/PopupPanel.h"
#include "game/combat/ArmorIndicator.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "tests/play/ReplayCheck.h"

#include "PlayRig.h"

namespace {

TEST_F(PlayTest, AScreenshotThatCannotBeWrittenEndsTheRunWithAFailure) {
    struct Case {
        const char* name;
        fs::path file;
    };
    const Case cases[] = {
        {"a full disk", "/dev/full"},  // opens, and every write fails
        {"a folder", folder},
        {"a missing folder", folder / "no" / "such" / "shot.png"},
    };
    session.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder);
        app::PlayOptions o = options;
        o.screenshot = c.file;
        std::string error;
        auto run = app::PlaySession::Open(o, &error);
        ASSERT_TRUE(run) << error;
        ASSERT_TRUE(run->StartBattle(o.choice, &error)) << error;
        EXPECT_NE(run->Run(), 0);
    }
    // And one that can: the run succeeds and the file is a whole picture.
    app::PlayOptions o = options;
    o.screenshot = folder / "shot.png";
    std::string error;
    auto run = app::PlaySession::Open(o, &error);
    ASSERT_TRUE(run) << error;
    ASSERT_TRUE(run->StartBattle(o.choice, &error)) << error;
    EXPECT_EQ(run->Run(), 0);
    EXPECT_GT(fs::file_size(o.screenshot), 1000u);
}

TEST_F(PlayTest, TheLoadingScreenShowsItsStepsAndFillsItsBar) {
    auto loading = std::make_unique<app::LoadingScreen>(Engine(), "Steppe");
    loading->Show("Building navigation", 0.5f, &session->Renderer());
    Pixels frame(session->Renderer());
    loading.reset();
    ASSERT_EQ(frame.width, 640);
    // The bar is 640 x 26 canvas units in the middle, 40 below the centre; a unit is 0.75 pixels
    // at the least (on 360 lines a 720-unit canvas would make it 0.5).
    const float s = 0.75f, cx = 320, cy = 180 + 40 * s;
    const Rgb filled = frame.Mean({cx - 250 * s, cy - 5 * s, 60 * s, 10 * s});
    const Rgb empty = frame.Mean({cx + 190 * s, cy - 5 * s, 60 * s, 10 * s});
    EXPECT_GT(filled.r, 180) << "the filled half is the accent colour";
    EXPECT_GT(filled.g, 130);
    EXPECT_LT(empty.r + empty.g + empty.b, 60) << "the unfilled half is dark";

    StartBattle();
    EXPECT_EQ(session->LoadingSteps(),
              (std::vector<std::string>{"Loading map", "Building navigation", "Placing tanks", "Ready"}));
    Frames(1);
    EXPECT_EQ(Engine().Find("LoadingScreen"), nullptr) << "the loading screen is gone once the battle runs";
}

TEST_F(PlayTest, ABattleFrameHasSkyGroundAndTheHud) {
    StartBattle();
    Frames(20);  // "FIGHT!" is on the message line for its first seconds
    GameManager& hub = *GameManager::instance(session->Runtime().Engine());
    ASSERT_EQ(hub.allTanks.size(), 4u);
    ASSERT_TRUE(hub.popupInfo->GetObject().IsActive());

    const std::string png = (folder / "battle.png").string();
    std::string error;
    ASSERT_TRUE(session->Screenshot(png, &error)) << error;
    EXPECT_GT(fs::file_size(png), 10000u);

    Pixels withHud(session->Renderer());
    std::set<int> colours;
    withHud.ForEach({0, 0, 640, 360}, [&](int x, int y) {
        Rgb c = withHud.At(x, y);
        colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    });
    EXPECT_GT(colours.size(), 200u) << "the frame is nearly uniform";
    // Sky above the horizon between the HUD's columns, ground along the bottom left, clear of the
    // buttons on the right.
    const Rgb sky = withHud.Mean({230, 60, 180, 30});
    const Rgb ground = withHud.Mean({0, 330, 200, 30});
    EXPECT_GT(sky.b, sky.g) << "the sky is blue";
    EXPECT_GT(ground.g, ground.b) << "the ground is green";
    EXPECT_GT(std::abs(sky.r - ground.r) + std::abs(sky.g - ground.g) + std::abs(sky.b - ground.b), 60);

    // The same moment drawn again without the HUD's canvas: its widgets' rectangles change, a
    // patch of ground away from them does not (beyond the rain).
    const af::UiBox bar = RectOf(*hub.leftTeamContainer->Children().front());
    const af::UiBox message = RectOf(hub.popupInfo->GetObject());
    const af::UiBox pause = RectOf(hub.guiManager->pauseButton->GetObject());
    ASSERT_GT(bar.w * bar.h, 50.0f);
    session->SetHudShown(false);
    session->Renderer().FrameEnd(Engine());
    Pixels withoutHud(session->Renderer());
    session->SetHudShown(true);

    EXPECT_GT(withHud.Difference(withoutHud, bar), 60.0) << "the first health bar is drawn";
    EXPECT_GT(withHud.Difference(withoutHud, pause), 60.0) << "the pause button is drawn";
    // The message is a line of text: only its letters differ.
    EXPECT_GT(withHud.Difference(withoutHud, Centre(message, 0.5f)), 8.0) << "the message line is drawn";
    EXPECT_LT(withHud.Difference(withoutHud, {0, 250, 150, 60}), 8.0) << "open ground is not the HUD";
}

TEST_F(PlayTest, EveryOtherTankCarriesAnArmourBarThatShowsItsArmour) {
    options.choice.size = BattleFieldType::Two;  // allies beside and ahead of the player
    StartBattle();
    Frames(45);
    GameManager& hub = *GameManager::instance(session->Runtime().Engine());
    auto bars = Engine().FindAll<ArmorIndicator>();
    ASSERT_EQ(bars.size(), hub.allTanks.size() - 1) << "one per tank but the player's";
    for (ArmorIndicator* bar : bars) {
        auto* tank = bar->GetObject().GetComponentInParent<TankController>();
        ASSERT_NE(tank, nullptr);
        EXPECT_NE(tank, hub.playerController);
        EXPECT_EQ(bar->MaxValue(), tank->_baseArmor);
        EXPECT_EQ(bar->Value(), tank->CurrentArmor());
    }
    // A hit shows on the bar in the next frame.
    ArmorIndicator* bar = bars.front();
    auto* tank = bar->GetObject().GetComponentInParent<TankController>();
    tank->TakeDamage(tank->_baseArmor / 4);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->Value(), tank->CurrentArmor());
    EXPECT_LT(bar->Value(), bar->MaxValue());

    // And it is drawn: where an ally's bar stands on the screen, hiding the bars changes pixels.
    af::WorldToClip toClip = session->Renderer().CameraProjection();
    int drawn = 0;
    Pixels with(session->Renderer());
    std::vector<af::UiRoot*> canvases;
    for (ArmorIndicator* b : bars) canvases.push_back(b->GetObject().GetComponent<af::UiRoot>());
    for (af::UiRoot* c : canvases) c->SetEnabled(false);
    session->Renderer().FrameEnd(Engine());
    Pixels without(session->Renderer());
    for (af::UiRoot* c : canvases) c->SetEnabled(true);
    for (af::UiRoot* c : canvases) {
        af::ScreenPoint p = af::ProjectToScreen(c->GetObject().Position(), toClip, 640, 360);
        if (!p.inFront || p.x < 2 || p.y < 2 || p.x > 637 || p.y > 357) continue;
        if (with.Difference(without, {p.x - 2, p.y - 1, 4, 2}) > 40) ++drawn;
    }
    EXPECT_GE(drawn, 1) << "no armour bar in view was drawn";
}

TEST_F(PlayTest, KeysDriveTheTankAndPressTheHudsButtons) {
    StartBattle();
    Frames(3);
    GameManager& hub = *GameManager::instance(session->Runtime().Engine());
    af::Object& tank = hub.playerController->GetObject();
    const af::Vec3 start = tank.Position();
    const af::Vec3 forward = tank.Forward();
    Queue(af::InputEvent::KeyDown(af::Key::W));
    Frames(60);  // two seconds at the scripted step
    Queue(af::InputEvent::KeyUp(af::Key::W));
    const af::Vec3 moved = tank.Position() - start;
    EXPECT_GT(moved.x * forward.x + moved.z * forward.z, 2.0f) << "W drives forward";

    // With no special shells the AP button is disabled: 2 keeps the standard shell and the
    // message line says why.
    ASSERT_TRUE(hub.simpleAmmoSelected->IsActiveSelf());
    ASSERT_EQ(hub.playerData->ammoAmount, 0);
    Tap(af::Key::Num2);
    EXPECT_FALSE(hub.additionalAmmoButton->interactable);
    EXPECT_TRUE(hub.simpleAmmoSelected->IsActiveSelf());
    EXPECT_EQ(hub.playerController->Gun()->SelectedAmmo(), 0);
    EXPECT_TRUE(hub.popupInfo->GetObject().IsActive());
    EXPECT_EQ(hub.popupInfo->label->Text(), app::ShellStock::NoneLeft);

    // Each ammunition key asks for its own shell; the HUD's buttons both switch to the other.
    hub.playerData->ammoAmount = 2;
    Frames(1);
    Tap(af::Key::Num2);
    EXPECT_TRUE(hub.additionalAmmoSelected->IsActiveSelf());
    Tap(af::Key::Num2);
    EXPECT_TRUE(hub.additionalAmmoSelected->IsActiveSelf()) << "a second 2 keeps the special shell";
    Tap(af::Key::Num1);
    EXPECT_TRUE(hub.simpleAmmoSelected->IsActiveSelf());
    EXPECT_FALSE(hub.additionalAmmoSelected->IsActiveSelf());

    // Escape pauses, and closes the pause popup again.
    Tap(af::Key::Escape);
    EXPECT_TRUE(hub.guiManager->pausePopup->GetObject().IsActive());
    EXPECT_EQ(Engine().time.timeScale, 0.0f);
    Tap(af::Key::Escape);
    EXPECT_FALSE(hub.guiManager->pausePopup->GetObject().IsActive());
    EXPECT_EQ(Engine().time.timeScale, 1.0f);
}

TEST_F(PlayTest, AClickOnAHudButtonGoesToTheButtonAndNotToTheGun) {
    StartBattle();
    Frames(3);
    GameManager& hub = *GameManager::instance(session->Runtime().Engine());
    const af::UiBox pause = RectOf(hub.guiManager->pauseButton->GetObject());
    ASSERT_GT(pause.w, 0.0f);

    // A press on open ground is the gun's: fire is held while the button is down.
    PushClick(100, 300, SDL_BUTTON_LEFT, false);
    Frames(2);
    EXPECT_TRUE(session->Runtime().Input().Actions().IsHeld(af::DriveButton::Fire));
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.x = 100;
    up.button.y = 300;
    SDL_PushEvent(&up);
    Frames(2);
    EXPECT_FALSE(session->Runtime().Input().Actions().IsHeld(af::DriveButton::Fire));

    // A press on the pause button is the button's alone.
    PushClick(pause.x + pause.w / 2, pause.y + pause.h / 2, SDL_BUTTON_LEFT, false);
    Frames(2);
    EXPECT_FALSE(session->Runtime().Input().Actions().IsHeld(af::DriveButton::Fire)) << "the HUD's press fired the gun";
    up.button.x = static_cast<Sint32>(pause.x + pause.w / 2);
    up.button.y = static_cast<Sint32>(pause.y + pause.h / 2);
    SDL_PushEvent(&up);
    Frames(1);
    EXPECT_TRUE(hub.guiManager->pausePopup->GetObject().IsActive()) << "the click paused the battle";
}

TEST(FrameTimes, TheSummaryTakesNearestRankPercentilesAndSkipsNonsense) {
    std::vector<float> times(98, 0.010f);
    times.push_back(0.020f);
    times.push_back(0.050f);
    times.push_back(-1.0f);  // a clock that went backwards
    times.push_back(std::nanf(""));
    const app::FrameTimeSummary s = app::SummarizeFrameTimes(times);
    EXPECT_EQ(s.frames, 100u);
    EXPECT_NEAR(s.meanMs, 10.5, 1e-4);
    EXPECT_NEAR(s.medianMs, 10.0, 1e-4);
    EXPECT_NEAR(s.p99Ms, 20.0, 1e-4);  // the 99th of 100
    EXPECT_NEAR(s.worstMs, 50.0, 1e-4);
    EXPECT_EQ(app::DescribeFrameTimes(s), "100 frames, mean 10.5 ms (95 fps), p50 10.0 ms, p99 20.0 ms, worst 50.0 ms");

    const app::FrameTimeSummary one = app::SummarizeFrameTimes({0.004f});
    EXPECT_NEAR(one.medianMs, 4.0, 1e-4);
    EXPECT_NEAR(one.p99Ms, 4.0, 1e-4);
    EXPECT_EQ(app::SummarizeFrameTimes({}).frames, 0u);
    EXPECT_EQ(app::DescribeFrameTimes({}), "0 frames, mean 0.0 ms (0 fps), p50 0.0 ms, p99 0.0 ms, worst 0.0 ms");
}

TEST_F(PlayTest, F3ShowsTheFrameRateAndABattlesEndLogsItsFrameTimes) {
    af::LogCapture log;
    StartBattle();
    auto* meter = Engine().FindFirst<app::FrameRateMeter>();
    ASSERT_NE(meter, nullptr);
    EXPECT_FALSE(meter->Shown());
    Frames(5);
    Pixels hidden(session->Renderer());

    Tap(af::Key::F3);
    ASSERT_TRUE(meter->Shown());
    Frames(31);
    auto* line = Engine().Find("FrameRateText")->GetComponent<af::Label>();
    EXPECT_NE(line->Text().find(" fps "), std::string::npos) << line->Text();
    EXPECT_NE(line->Text().find("p99"), std::string::npos) << line->Text();
    Pixels shown(session->Renderer());
    const af::UiBox corner = RectOf(*Engine().Find("FrameRateBack"));
    EXPECT_LT(corner.x, 40.0f);
    EXPECT_GT(corner.y + corner.h, 320.0f) << "in the bottom-left corner";
    EXPECT_GT(shown.Difference(hidden, corner), 20.0) << "the line is drawn";
    Tap(af::Key::F3);
    EXPECT_FALSE(meter->Shown());

    // Every frame of the battle is timed, from the first after the loading screen (5 + 2 + 31 + 2
    // frames here: 39 intervals); the loading and the shadow probe behind it are not.
    EXPECT_EQ(meter->BattleFrames().size(), 39u);
    EXPECT_FALSE(log.Contains("frame times of the battle"));
    GameManager::instance(Engine())->Win();
    Frames(2);
    EXPECT_TRUE(log.Contains("frame times of the battle on Steppe (ended): ")) << "the result logs them";
    EXPECT_TRUE(log.Contains("(ended): 40 frames, mean ")) << "the frame that showed the result is the last";
    log.Clear();
    Frames(5);
    EXPECT_FALSE(log.Contains("frame times")) << "once per battle";

    // The next battle starts its own count; leaving it unfinished logs it too.
    StartBattle();
    Frames(3);
    EXPECT_EQ(meter->BattleFrames().size(), 2u);
    session.reset();
    EXPECT_TRUE(log.Contains("(closed before its end)"));
}

// The tutorial through the same window: started directly, dressed like a battle (the camera
// behind the player's turret, an armour bar over the enemy), its marker in the first picture,
// and the keys reaching its repair button and its pause screen.
TEST_F(PlayTest, TheTutorialInAWindowIsDressedLikeABattleAndItsKeysReachItsScreens) {
    options.choice.mode = GameMode::Tutorial;
    std::string error;
    ASSERT_TRUE(session->StartBattle(options.choice, &error)) << error;
    EXPECT_EQ(session->LoadingSteps(), (std::vector<std::string>{"Loading map", "Placing tanks", "Ready"}));
    Frames(3);
    TutorialManager& t = *TutorialManager::instance(Engine());
    ASSERT_NE(t.playerController, nullptr);
    EXPECT_NE(session->HudCanvas(), nullptr);
    auto bars = Engine().FindAll<ArmorIndicator>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.front()->GetObject().GetComponentInParent<TankController>(), t.botController);
    EXPECT_EQ(t.mainCamera->Target(), &t.playerController->GetObject());
    EXPECT_EQ(t.mainCamera->distance, app::BattleDressing::CameraDistance) << "a battle's camera";
    // The key legend has the bottom-left corner; the minimap stands on it, whole on the screen.
    ASSERT_NE(Engine().Find("KeyLegend"), nullptr);
    ASSERT_NE(Engine().Find("Minimap"), nullptr);
    const af::UiBox legend = RectOf(*Engine().Find("KeyLegend")), minimap = RectOf(*Engine().Find("Minimap"));
    EXPECT_LE(minimap.Bottom(), legend.y);
    EXPECT_GE(minimap.y, 0.0f);
    EXPECT_GT(minimap.w, 60.0f);

    // The marker is in the first picture: hiding it changes the pixels where it stands.
    Frames(10);
    af::WorldToClip toClip = session->Renderer().CameraProjection();
    const af::ScreenPoint p = af::ProjectToScreen(t.greenPoint->Position() + af::Vec3{0, 4, 0}, toClip, 640, 360);
    ASSERT_TRUE(p.inFront);
    EXPECT_GT(p.x, 320) << "to the right";
    EXPECT_LT(p.x, 640);
    Pixels with(session->Renderer());
    t.greenPoint->SetActive(false);
    session->Renderer().FrameEnd(Engine());
    Pixels without(session->Renderer());
    t.greenPoint->SetActive(true);
    EXPECT_GT(with.Difference(without, {p.x - 6, p.y - 30, 12, 60}), 20) << "the marker was not drawn";

    af::Object& tank = t.playerController->GetObject();
    const af::Vec3 start = tank.Position();
    Queue(af::InputEvent::KeyDown(af::Key::W));
    Frames(45);
    Queue(af::InputEvent::KeyUp(af::Key::W));
    EXPECT_GT(af::Distance(tank.Position(), start), 2.0f) << "W drives the player's tank";

    Tap(af::Key::H);
    EXPECT_TRUE(t.repair);
    EXPECT_FLOAT_EQ(t.left->Value(), 0.8f);

    Tap(af::Key::Escape);
    EXPECT_TRUE(t.PauseScreen->IsActiveSelf());
    EXPECT_EQ(Engine().time.timeScale, 0.0f);
    Tap(af::Key::Escape);
    EXPECT_FALSE(t.PauseScreen->IsActiveSelf());
    EXPECT_EQ(Engine().time.timeScale, 1.0f);
}

} // namespace

// A battle in the window on the wall clock's frames, with keys held, a pause and a repair
// through the HUD's button: the session records it into the data folder's replays/, and the
// recording plays headless to the very state the window ended in, at every tenth step too; the
// window's replay viewer plays it to the same end at 8x.
TEST_F(PlayTest, AWindowedBattleIsRecordedAndReplaysToTheSameState) {
    session.reset();
    options.frames = 0;  // frames follow the wall clock: their lengths vary
    std::string error;
    session = app::PlaySession::Open(options, &error);
    ASSERT_TRUE(session) << error;
    session->Runtime().Record().repairKit.amount = 3;
    StartBattle();
    GameManager& hub = *GameManager::instance(Engine());
    // Frames for `seconds` of battle however fast the machine draws (at least one).
    auto battleFor = [&](double seconds) {
        const double until = Engine().time.time + seconds;
        do session->Frame();
        while (Engine().time.time < until);
    };
    Frames(3);
    Queue(af::InputEvent::KeyDown(af::Key::W));
    Queue(af::InputEvent::KeyDown(af::Key::E));
    battleFor(1.0);
    Queue(af::InputEvent::KeyUp(af::Key::E));
    hub.repairButton->Click();
    Tap(af::Key::Escape);  // pause: frames go on, physics steps do not
    Frames(4);
    Tap(af::Key::Escape);
    Queue(af::InputEvent::KeyDown(af::Key::Space));
    Queue(af::InputEvent::KeyDown(af::Key::A));
    battleFor(1.5);
    ASSERT_NE(session->Recording(), nullptr);
    const fs::path file = session->Recording()->File();
    EXPECT_EQ(file.parent_path(), folder / "replays");
    const std::uint64_t windowEnd = app::BattleStateHash(Engine());
    session.reset();  // a battle left before its end is written as it stands

    const app::Replay recorded = app::ReadReplayFile(file);
    EXPECT_EQ(recorded.result, "stopped");
    EXPECT_EQ(recorded.endHash, windowEnd);
    EXPECT_EQ(recorded.events.size(), 1u) << "the repair";
    EXPECT_EQ(recorded.start.pilot, app::ReplayPilot::Player);
    bool varied = false, paused = false;
    for (const app::ReplayFrame& f : recorded.frames) {
        varied = varied || std::fabs(f.dt - recorded.frames.back().dt) > 1e-4;
        paused = paused || f.timeScale == 0;
    }
    EXPECT_TRUE(varied) << "wall-clock frames";
    EXPECT_TRUE(paused);

    EXPECT_GE(recorded.checkpoints.size(), 12u) << "2.5 s of battle: 125 steps";
    af::test::ExpectReplaysTo(recorded, windowEnd);

    app::ReplayViewerOptions viewer;
    viewer.file = file;
    viewer.assetFolder = ARMORFALL_TEST_ASSETS;
    viewer.width = 640;
    viewer.height = 360;
    viewer.speed = 8;
    viewer.frames = 60;  // 16 s of battle at 8x: past the recording's end
    viewer.audio = false;
    viewer.screenshot = folder / "replay.png";
    EXPECT_EQ(app::RunReplayViewer(viewer), 0) << "the viewer plays it to the recorded end";
    EXPECT_TRUE(fs::exists(viewer.screenshot));
}

TEST(BattleRecording, OnlyTheNewestRecordingsAreKept) {
    const fs::path folder = fs::temp_directory_path() / ("af-recordings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 23; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20261224-1200%02d-Steppe.afreplay", i);
        std::ofstream(folder / name) << "x";
    }
    std::ofstream(folder / "notes.txt") << "mine";
    app::BattleRecording::Prune(folder, app::BattleRecording::Kept);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
    EXPECT_EQ(left.size(), 21u);
    EXPECT_TRUE(left.count("notes.txt")) << "only recordings are pruned";
    EXPECT_FALSE(left.count("20261224-120002-Steppe.afreplay")) << "the oldest go";
    EXPECT_TRUE(left.count("20261224-120003-Steppe.afreplay"));
    EXPECT_TRUE(left.count("20261224-120022-Steppe.afreplay"));
    fs::remove_all(folder);
}

// The second battle of one window session starts from a runtime the first one has used (its
// clocks, its random generator, its physics world): its recording still replays exactly.
TEST_F(PlayTest, TheSecondBattleOfASessionReplaysToo) {
    StartBattle();
    Frames(60);
    app::BattleChoice next = options.choice;
    next.map = "Village";
    std::string error;
    ASSERT_TRUE(session->StartBattle(next, &error)) << error;
    Queue(af::InputEvent::KeyDown(af::Key::W));
    Frames(90);
    const fs::path file = session->Recording()->File();
    const std::uint64_t windowEnd = app::BattleStateHash(Engine());
    session.reset();
    const app::Replay recorded = app::ReadReplayFile(file);
    EXPECT_EQ(recorded.start.choice.map, "Village");
    EXPECT_GT(recorded.start.frameCount, 60u) << "the session's clocks went on from the first battle";
    af::test::ExpectReplaysTo(recorded, windowEnd);
}

// A session that only watches (the replay viewer's) shows no advertisement and no rate-us card:
// a recording's win would otherwise bring its interstitial over the last picture. The playing
// session beside it, the same battle and the same moment, does show the advertisement.
TEST_F(PlayTest, AWatchingSessionShowsNoAdvertisementOrRateUsCard) {
    for (const bool prompts : {true, false}) {
        SCOPED_TRACE(prompts ? "playing" : "watching");
        session.reset();
        options.prompts = prompts;
        std::string error;
        session = app::PlaySession::Open(options, &error);
        ASSERT_TRUE(session) << error;
        StartBattle();
        auto& house = dynamic_cast<af::HouseAdsProvider&>(Engine().RequireService<af::AdsService>().Provider());
        Frames(60);  // two seconds: an advertisement asked for at the start is ready by now
        GameManager::instance(Engine())->Win();
        Frames(2);
        EXPECT_EQ(house.Card() != nullptr, prompts) << "the interstitial after the win";
        auto& prompt = Engine().RequireService<af::RateUsPrompt>();
        prompt.Show(true);
        EXPECT_EQ(prompt.IsShowing(), prompts);
        EXPECT_EQ(GameManager::instance(Engine())->BattleOutcome(), GameManager::Outcome::Won) << "the battle is won all the same";
    }
}
