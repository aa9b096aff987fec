#include "game/app/window/PlaySession.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "game/app/BattleRecording.h"
#include "game/app/GameRuntime.h"
#include "game/app/window/BattleAids.h"
#include "game/app/ScriptRunner.h"
#include "game/app/ScriptedPlay.h"
#include "game/app/window/BattleDressing.h"
#include "game/app/window/FrameRateMeter.h"
#include "game/app/window/LoadingScreen.h"
#include "game/app/window/MouseLook.h"
#include "game/app/window/ShadowProbe.h"
#include "game/app/window/TankIcons.h"
#include "game/app/PlayerControls.h"
#include "game/app/window/HudSprites.h"
#include "game/app/window/MenuPictures.h"
#include "game/menu/MenuManager.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/PopupInfo.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/data/TextTrim.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/MapData.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialScene.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/sdl/SdlAudio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/nav/NavMesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/TouchSticks.h"
#include "platform/ui/UiRoot.h"

#include "game/multiplayer/MultiplayerScenes.h"
#include "game/multiplayer/MultiplayerService.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// A frame that took longer than this (a scene build, a window drag) plays as this long, so the
// battle does not leap.
constexpr double LongestFrame = 0.1;
// Loading steps closer together than this share one drawn frame.
constexpr std::chrono::milliseconds LoadingRedraw{100};

bool IsMouse(const af::InputEvent& e) {
    using T = af::InputEvent::Type;
    return e.type == T::MouseMove || e.type == T::MouseDown || e.type == T::MouseUp || e.type == T::MouseWheel;
}

std::string BattleTitle(const BattleChoice& choice, const std::string& map) {
    if (choice.mode == GameMode::Tutorial) return "Training ground";
    return choice.mode == GameMode::Missions ? "Mission " + std::to_string(choice.mission + 1) + ": " + map : map;
}

} // namespace

PlaySession::PlaySession(const PlayOptions& o) : options(o), hudShown(!o.hideHud) {}

std::unique_ptr<PlaySession> PlaySession::Open(const PlayOptions& options, std::string* error) {
    std::unique_ptr<PlaySession> session(new PlaySession(options));
    if (!session->Init(error)) return nullptr;
    return session;
}

bool PlaySession::Init(std::string* error) {
    af::WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.vsync = options.vsync && !FixedStep();
    window = af::Window::Open(ws, error);
    if (!window) return false;
    if (options.fullscreen && SDL_SetWindowFullscreen(window->Handle(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        af::Log::Warning(std::string("play: no full screen (") + SDL_GetError() + "); staying in a window");

    af::RendererSettings rs;
    rs.shadows = options.shadows == ShadowChoice::On    ? af::ShadowMode::On
                 : options.shadows == ShadowChoice::Off ? af::ShadowMode::Off
                                                        : af::ShadowMode::Auto;
    rs.presentLate = true;  // the frame is rasterised while the next one is simulated
    renderer = af::Renderer::Create(*window, rs, error);
    if (!renderer) return false;
    if (!renderer->FontError().empty()) af::Log::Error(renderer->FontError());
    RegisterHudSprites(*renderer);

    RuntimeOptions ro;
    ro.dataFolder = options.dataFolder;
    ro.assetFolder = options.assetFolder;
    ro.seed = options.seed;
    // An online battle keeps the wall clock even in a scripted run: the others do.
    ro.fixedFrameTime = FixedStep() && !Online() ? ScriptedFrameTime : 0;
    try {
        runtime = std::make_unique<GameRuntime>(ro);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    af::Engine& engine = runtime->Engine();
    if (!options.prompts) {
        // Before the first frame, so no advertisement has been loaded yet.
        if (auto* ads = engine.Service<af::AdsService>())
            if (auto* house = dynamic_cast<af::HouseAdsProvider*>(&ads->Provider())) house->fills = false;
        if (auto* prompt = engine.Service<af::RateUsPrompt>()) prompt->silenced = true;
    }
    // The online game's service, with the relay of --relay (the menu's waiting room uses it too);
    // it connects only when a waiting room shows.
    MultiplayerSettings online;
    online.matchmakingSeconds = options.matchmakingSeconds;
    EnsureMultiplayerService(engine, online, options.relay);

    // The window's events become the game's once, in the SDL back end; pointer presses go to
    // the canvases first, what they leave goes to the input layer.
    router = std::make_unique<af::PointerRouter>(engine);
    sticks = std::make_unique<af::TouchSticks>(engine, runtime->Input().Actions());
    sticks->SetScreenSize(static_cast<float>(window->Width()), static_cast<float>(window->Height()));
    router->SetFingerListener(sticks.get());
    sdlInput = std::make_unique<af::SdlInput>(runtime->Input());
    sdlInput->SetWindowSize(window->Width(), window->Height());
    sdlInput->EnableGamepads();
    sdlInput->SetSink([this](const af::InputEvent& e) {
        // A captured pointer is the camera's: its clicks fire and zoom, they press no button.
        if (window->PointerCaptured() && IsMouse(e)) {
            runtime->Input().Queue(e);
            return;
        }
        if (!router->Route(e)) runtime->Input().Queue(e);
    });
    window->SetEventListener([this](const SDL_Event& e) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            sticks->SetScreenSize(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
        sdlInput->Handle(e);
    });

    if (options.audio) {
        audio = af::SdlAudio::Open(runtime->Audio());
        if (audio && audio->IsOpen()) runtime->Audio().SetOutput(audio.get());
    }
    controls = std::make_unique<PlayerControls>(runtime->Input());
    controls->autopilot = options.autopilot;
    controls->onBack = [this] { return Back(); };
    controls->mouseLook = true;
    engine.AddSystem(controls.get());
    mouseLook = std::make_unique<MouseLook>(runtime->Input());
    mouseLook->autopilot = options.autopilot;
    engine.AddSystem(mouseLook.get());
    icons = std::make_unique<TankIcons>(*renderer, options.assetFolder);

    // Every offline battle, however it starts (a battle option, the menu, a result popup).
    if (options.record)
        recording = std::make_unique<BattleRecording>(
            *runtime, RecordingOptions{.seed = options.seed,
                                       .pilot = options.autopilot ? ReplayPilot::Autopilot : ReplayPilot::Player,
                                       .assetFolder = options.assetFolder,
                                       .firstFile = options.recordFile});

    af::Object* meter = engine.CreateObject("FrameRateMeter");
    engine.KeepAcrossLoads(meter);
    meter->AddComponent<FrameRateMeter>();
    engine.AddSceneLoadedListener([this](af::Engine&) { OnSceneLoaded(); });
    // Every tank's picture from its own model, the mission pictures from their maps, the icons.
    pictures = std::make_unique<MenuPictures>(*renderer, options.assetFolder);
    pictures->Begin(runtime->Record());
    return true;
}

PlaySession::~PlaySession() {
    recording.reset();  // a battle left open is written as it stands
    if (runtime) {
        runtime->Quit();
        runtime->Audio().SetOutput(nullptr);
        if (controls) runtime->Engine().RemoveSystem(controls.get());
        if (mouseLook) runtime->Engine().RemoveSystem(mouseLook.get());
    }
    if (window) window->SetEventListener(nullptr);
    audio.reset();
    sdlInput.reset();
    router.reset();
    sticks.reset();
    runtime.reset();
    controls.reset();
    mouseLook.reset();
    icons.reset();
    pictures.reset();  // its GPU copies go while the window's context is still there
    renderer.reset();
    window.reset();
}

bool PlaySession::AudioOpen() const { return audio && audio->IsOpen(); }

void PlaySession::OnSceneLoaded() {
    router->ReleaseAll();
    mouseLook->Reset();
    GameManager* hub = GameManager::instance(runtime->Engine());
    if (!hub && !TutorialManager::instance(runtime->Engine())) return;  // the menu
    af::Engine& engine = runtime->Engine();
    icons->DrawOnce();  // behind the loading screen, the first battle of the run
    engine.CreateObject("WindowDressing")->AddComponent<BattleDressing>(&runtime->Audio());
    AddBattleAids(engine, *mouseLook, runtime->Input(), options.assetFolder);
    if (!hudShown) SetHudShown(false);
}

// Escape, Start or Back before the scene's own meaning of it: an advertisement card closes
// (once it may). In the menu the screens take it from there.
bool PlaySession::Back() {
    if (af::Object* card = AdvertisementCard()) {
        for (af::ButtonWidget* b : card->GetComponentsInChildren<af::ButtonWidget>())
            if (b->GetObject().Name() == "CloseButton") b->Click();
        return true;
    }
    return false;
}

af::Object* PlaySession::AdvertisementCard() const {
    if (auto* ads = runtime->Engine().Service<af::AdsService>())
        if (auto* house = dynamic_cast<af::HouseAdsProvider*>(&ads->Provider())) return house->Card();
    return nullptr;
}

// The pointer is the camera's while the player aims, and free for whatever is over the battle
// (pause, results, an advertisement) and off the battle.
void PlaySession::UpdatePointer() {
    const bool focused = (SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_INPUT_FOCUS) != 0;
    window->CapturePointer(mouseLook->WantsPointer() && focused && !AdvertisementCard());
}

std::string PlaySession::ChooseMap(BattleChoice& choice) {
    if (choice.mode == GameMode::Tutorial) return std::string(TutorialScene::Name);
    const PlayerData& record = runtime->Record();
    if (choice.mode == GameMode::Missions) {
        if (choice.mission < 0 || choice.mission >= static_cast<int>(record.missions.size())) return {};
        return std::string(TrimText(record.missions[static_cast<size_t>(choice.mission)].mapKey));
    }
    const auto& keys = runtime->MapKeys();
    if (keys.empty()) return {};
    if (choice.map.empty()) choice.map = keys[static_cast<size_t>(runtime->Engine().random.Range(0, static_cast<int>(keys.size())))];
    return choice.map;
}

// The map's navigation mesh has a file in the data folder's cache (the scene checks it is the
// map's current one when it reads it).
bool PlaySession::NavigationCached(const std::string& map) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(runtime->Engine().app.persistentDataPath / NavCacheFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // <map>-<16 hex digits of the map's key>.afnav
        if (name.size() == map.size() + 23 && name.rfind(map + "-", 0) == 0 && entry.path().extension() == ".afnav")
            return true;
    }
    return false;
}

// The scene builder reads the navigation mesh from the data folder's cache and builds it when
// the cache is missing or stale; when it is missing, doing that here first puts the slow part
// under its own step of the loading screen. The scene then finds the cache filled.
void PlaySession::WarmNavigation(const std::string& map, std::string* note) {
    try {
        af::MapData data = af::LoadMapData(options.assetFolder.string(), map);
        const std::filesystem::path folder = runtime->Engine().app.persistentDataPath / NavCacheFolder;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return;
        af::NavLoadReport report;
        af::NavMesh::Load(af::BuildStaticGeometry(data), af::NavSettings{}, {folder.string(), data.mapKey}, &report);
        if (note) *note = report.fromCache ? "from the cache" : "built";
    } catch (const std::exception& e) {
        // The scene load reports the same fault with its file's name.
        if (note) *note = e.what();
    }
}

bool PlaySession::StartOnline(const BattleChoice& choice, std::string* error) {
    af::Engine& engine = runtime->Engine();
    const MultiplayerService& service = engine.RequireService<MultiplayerService>();
    if (!service.Settings().relayProblem.empty()) {
        if (error) *error = service.Settings().relayProblem;
        return false;
    }
    PlayerData& record = runtime->Record();
    record.currentGameMode = GameMode::Multiplayer;
    record.currentPlayerAlly = choice.side;
    // The waiting screen; the room's map follows when its countdown ends.
    engine.LoadScene(MultiplayerLobbyScene);
    Frame();
    mapKey.clear();
    firstFrame = true;
    return true;
}

bool PlaySession::StartBattle(const BattleChoice& wanted, std::string* error) {
    if (wanted.mode == GameMode::Multiplayer) return StartOnline(wanted, error);
    BattleChoice choice = wanted;
    const std::string map = ChooseMap(choice);
    if (map.empty() || !runtime->Engine().HasScene(map)) {
        if (error) *error = map.empty() ? "there is no such battle" : "there is no map '" + map + "'";
        return false;
    }
    loadingSteps.clear();
    {
        LoadingScreen loading(runtime->Engine(), BattleTitle(choice, map));
        // A loading frame costs a whole frame of drawing: a step that comes within a tenth of a
        // second of the last frame drawn is only recorded, unless slow work follows it.
        Clock::time_point lastDrawn{};
        auto step = [&](const char* text, float share, bool slowWorkFollows) {
            loadingSteps.push_back(text);
            const bool draw = slowWorkFollows || Clock::now() - lastDrawn >= LoadingRedraw;
            loading.Show(text, share, draw ? renderer.get() : nullptr);
            if (draw) lastDrawn = Clock::now();
        };
        step("Loading map", 0.05f, true);
        if (choice.mode != GameMode::Tutorial) {  // the training ground needs no navigation
            const bool cached = NavigationCached(map);
            step("Building navigation", 0.25f, !cached);
            std::string note = "cached";
            if (!cached) WarmNavigation(map, &note);
            af::Log::Info("play: navigation of '" + map + "' " + note);
        }
        step("Placing tanks", 0.7f, false);
        const std::string started = runtime->StartBattle(choice);
        if (started.empty()) {
            if (error) *error = "the battle on '" + map + "' could not start";
            return false;
        }
        // The scene is built at the end of this frame; the spawner places the tanks in the next.
        // Both are drawn under the loading screen.
        Frame();
        loading.Show("Placing tanks", 0.9f, nullptr);
        Frame();
        // The first battle of a run, shadows on their own choice: measured behind the loading
        // screen (or read from what was measured before).
        if (options.shadows == ShadowChoice::Auto && !shadowsChosen) {
            af::Log::Info("play: " + ChooseShadows(*renderer, runtime->Engine(), runtime->Prefs()));
            shadowsChosen = true;
        }
        lastDrawn = Clock::now();
        step("Ready", 1.0f, false);
    }
    if (auto* meter = runtime->Engine().FindFirst<FrameRateMeter>()) meter->StartOver();
    mapKey = map;
    firstFrame = true;
    firstBattleFrame = true;
    return GameManager::instance(runtime->Engine()) != nullptr || TutorialManager::instance(runtime->Engine()) != nullptr;
}

void PlaySession::Frame() {
    af::Engine& engine = runtime->Engine();
    const Clock::time_point start = Clock::now();
    double dt = ScriptedFrameTime;
    if (Online() && FixedStep()) {
        // A scripted online run still plays on the wall clock, at most 60 frames a second.
        std::this_thread::sleep_until(lastFrame + std::chrono::microseconds(16667));
    }
    if (!FixedStep() || Online()) {
        dt = firstFrame ? 1.0 / 60 : std::chrono::duration<double>(start - lastFrame).count();
        dt = std::clamp(dt, 0.0, LongestFrame);
    }
    firstFrame = false;
    lastFrame = start;

    renderer->FrameStart(engine);  // the window's events, queued for this frame's input step
    if (recording) recording->BeforeFrame(dt);
    engine.Frame(dt);
    if (recording) recording->AfterFrame();
    if (options.autopilot) EngageAutopilot(engine);
    UpdatePointer();
    const Clock::time_point simulated = Clock::now();
    renderer->FrameEnd(engine);
    const Clock::time_point drawn = Clock::now();
    cost.simulationSeconds = std::chrono::duration<double>(simulated - start).count();
    cost.drawingSeconds = std::chrono::duration<double>(drawn - simulated).count();
    if (firstBattleFrame) {
        // Shown at once, not with the next frame: the start-up benchmark waits for this line.
        firstBattleFrame = false;
        renderer->Present();
        renderer->Finish();
        af::Log::Info("play: the battle's first frame is on screen");
    }
    if (!menuShown && MenuManager::instance(engine)) {
        menuShown = true;
        renderer->Present();
        renderer->Finish();
        af::Log::Info("play: the menu's first frame is on screen");
    } else if (menuShown && picturesPending) {
        // The tanks' and maps' pictures, one a frame once the menu is up.
        picturesPending = pictures->DrawNext();
    }
}

int PlaySession::Run() {
    af::Engine& engine = runtime->Engine();
    long played = 0;
    while (!engine.QuitRequested()) {
        Frame();
        if (options.frames > 0 && ++played >= options.frames) break;
    }
    if (options.pauseAtEnd && options.frames > 0 && !engine.QuitRequested()) {
        // Escape, as a player pauses: pressed in one frame, let go in the next.
        runtime->Input().Queue(af::InputEvent::KeyDown(af::Key::Escape));
        Frame();
        runtime->Input().Queue(af::InputEvent::KeyUp(af::Key::Escape));
        Frame();
    }
    if (!options.screenshot.empty()) {
        std::string why;
        if (!Screenshot(options.screenshot, &why)) {
            af::Log::Error("play: no screenshot: " + why);
            return 1;
        }
    }
    return 0;
}

bool PlaySession::Screenshot(const std::filesystem::path& path, std::string* error) const {
    return renderer->Screenshot(path, error);
}

int PlaySession::RunMenu() {
    runtime->OpenMenu();
    return Run();
}

namespace {

class WindowHost : public ScriptHost {
public:
    explicit WindowHost(PlaySession& session) : session(session) {}
    af::Engine& Engine() override { return session.Runtime().Engine(); }
    void Frame() override { session.Frame(); }
    bool Draws() const override { return true; }
    bool Screenshot(const std::string& file, std::string* why) override { return session.Screenshot(file, why); }

private:
    PlaySession& session;
};

} // namespace

int PlaySession::RunScript(const std::vector<ScriptStep>& steps, const std::filesystem::path& script) {
    runtime->OpenMenu();
    WindowHost host(*this);
    host.Frame();
    ScriptRunner runner(host, &std::cerr);
    runner.SetAutopilot(options.autopilot);
    return ReportScript(runner.Run(steps), script);
}

af::UiRoot* PlaySession::HudCanvas() const {
    if (const TutorialManager* tutorial = TutorialManager::instance(runtime->Engine()))
        return tutorial->popupInfo ? tutorial->popupInfo->GetObject().GetComponentInParent<af::UiRoot>() : nullptr;
    GameManager* hub = GameManager::instance(runtime->Engine());
    if (!hub || !hub->guiManager || !hub->guiManager->pauseButton) return nullptr;
    return hub->guiManager->pauseButton->GetObject().GetComponentInParent<af::UiRoot>();
}

void PlaySession::SetHudShown(bool shown) {
    hudShown = shown;
    if (af::UiRoot* hud = HudCanvas()) hud->SetEnabled(shown);
}

} // namespace app
