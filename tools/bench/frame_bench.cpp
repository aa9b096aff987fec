// Cost of a frame of the windowed game: a real 8-against-8 battle (16 tanks, the AI driving and
// fighting, the player's tank on the autopilot) drawn at 1280x720 or
// 1920x1080 through the whole front end, with a camera behind the player's side that keeps every
// living tank in the picture. Beside it, in the same run, the floors: the same number of
// triangles over the same pixels drawn the plainest way GL allows (ReferenceFrame), and the
// render-demo scene through the same renderer.
// One iteration is one frame at the scripted step (1/30 s of battle). Counters: frames per
// second, and each frame split into simulation (input, physics, AI, HUD logic, audio mix) and
// drawing (scene, particles, canvases, the copy to the window), in milliseconds, with the tanks
// that stood in view; the CPU time of every thread; the rasteriser's threads. Each case sets
// LP_NUM_THREADS for Mesa's software rasteriser before its window opens (0: Mesa's default, one
// per core). Runs offscreen (SDL_VIDEODRIVER=offscreen) unless a display is asked for; skips when
// no GL context can be had. ARMORFALL_FRAME_BENCH_SHOT=FILE.png keeps the game's last frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/app/GameRuntime.h"
#include "game/app/window/PlaySession.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/ReferenceFrame.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/WorldProjection.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/CameraView.h"
#include "platform/render/demo/DemoScene.h"

namespace {

// Sets LP_NUM_THREADS (0: unset, Mesa's default) while it lives; Mesa reads it when a window's
// GL context brings up the rasteriser.
class RasterThreads {
public:
    explicit RasterThreads(int threads) {
        if (const char* old = std::getenv("LP_NUM_THREADS")) previous = old;
        if (threads > 0) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        else unsetenv("LP_NUM_THREADS");
    }
    ~RasterThreads() {
        if (previous) setenv("LP_NUM_THREADS", previous->c_str(), 1);
        else unsetenv("LP_NUM_THREADS");
    }
    // The rasteriser's threads running in this process now.
    static int Running() {
        int count = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name.rfind("llvmpipe-", 0) == 0) ++count;
        }
        return count;
    }

private:
    std::optional<std::string> previous;
};

void Offscreen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    af::Log::SetMinimumLevel(af::LogLevel::Warning);
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int WidthFor(int height) { return height * 16 / 9; }

// The view of a battle as the player has it, widened until every living tank is in it: behind
// the player's side and above it, looking over it towards the enemy. It starts 20 m behind the
// allies' middle and backs off until all tanks fit the field of view.
class Overview : public af::Component {
protected:
    void OnAfterFrame() override {
        GameManager* hub = GameManager::instance(GetEngine());
        auto* view = GetObject().GetComponent<af::CameraView>();
        if (!hub || !view || !hub->playerController) return;
        const Tank::AllyType side = hub->playerController->team;
        af::Vec3 own, other;
        int owns = 0, others = 0;
        std::vector<af::Vec3> living;
        for (TankController* t : af::Targets(hub->allTanks)) {
            if (!t || t->IsDestroy()) continue;
            const af::Vec3 p = t->GetObject().Position();
            living.push_back(p);
            if (t->team == side) own = own + p, ++owns;
            else other = other + p, ++others;
        }
        if (owns == 0 || others == 0) return;
        own = own * (1.0f / static_cast<float>(owns));
        other = other * (1.0f / static_cast<float>(others));
        af::Vec3 ahead = other - own;
        ahead.y = 0;
        if (ahead.Length() < 1) return;
        ahead = ahead * (1.0f / ahead.Length());
        const float tanHalfV = std::tan(view->fieldOfView * af::DegToRad / 2) * 0.9f;
        const float tanHalfH = tanHalfV * 16.0f / 9.0f;
        for (float back = 20; back < 600; back *= 1.2f) {
            GetObject().SetPosition(own - ahead * back + af::Vec3{0, 6 + back * 0.35f, 0});
            GetObject().LookAt((own + other) * 0.5f);
            bool all = true;
            for (const af::Vec3& p : living) {
                const af::Vec3 local = GetObject().InverseTransformPoint(p);
                if (local.z <= 1 || std::fabs(local.x) > local.z * tanHalfH || std::fabs(local.y) > local.z * tanHalfV) {
                    all = false;
                    break;
                }
            }
            if (all) break;
        }
    }
};

int TanksInView(app::PlaySession& session) {
    GameManager* hub = GameManager::instance(session.Runtime().Engine());
    if (!hub) return 0;
    af::WorldToClip toClip = session.Renderer().CameraProjection();
    const auto width = static_cast<float>(session.Window().Width()), height = static_cast<float>(session.Window().Height());
    int seen = 0;
    for (TankController* t : af::Targets(hub->allTanks)) {
        if (!t || t->IsDestroy()) continue;
        af::ScreenPoint p = af::ProjectToScreen(t->GetObject().Position(), toClip, width, height);
        if (p.inFront && p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) ++seen;
    }
    return seen;
}

void BM_PlayFrame16Tanks(benchmark::State& state) {
    Offscreen();
    RasterThreads threads(static_cast<int>(state.range(3)));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("af-frame-bench-" + std::to_string(::getpid()));
    app::PlayOptions o;
    o.dataFolder = folder;
    o.assetFolder = ARMORFALL_ASSET_DIR;
    o.seed = 5;
    o.height = static_cast<int>(state.range(2));
    o.width = WidthFor(o.height);
    o.vsync = false;
    o.frames = 1;  // the scripted step
    o.audio = true;
    o.shadows = state.range(0) ? app::ShadowChoice::On : app::ShadowChoice::Off;
    o.hideHud = state.range(1) == 0;
    o.autopilot = true;
    o.choice.mode = GameMode::Battlefield;
    o.choice.size = BattleFieldType::Three;
    o.choice.map = "Steppe";
    std::string error;
    auto session = app::PlaySession::Open(o, &error);
    if (!session || !session->StartBattle(o.choice, &error)) {
        state.SkipWithError(("no battle in a window here: " + error).c_str());
        return;
    }
    if (GameManager* hub = GameManager::instance(session->Runtime().Engine())) {
        if (hub->mainCamera) {
            hub->mainCamera->SetEnabled(false);
            hub->mainCamera->GetObject().AddComponent<Overview>();
        }
    }
    for (int i = 0; i < 10; ++i) session->Frame();  // first frames: caches, shader variants

    double simulation = 0, drawing = 0;
    long inView = 0, minInView = 1 << 30;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        session->Frame();
        simulation += session->LastFrameCost().simulationSeconds;
        drawing += session->LastFrameCost().drawingSeconds;
        const int seen = TanksInView(*session);
        inView += seen;
        minInView = std::min<long>(minInView, seen);
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const auto frames = static_cast<double>(state.iterations());
    const af::RenderStats& stats = session->Renderer().Stats();
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["sim_ms"] = simulation / frames * 1000;
    state.counters["draw_ms"] = drawing / frames * 1000;
    // Every thread's time, the rasteriser's included: steadier than the wall clock on a busy machine.
    state.counters["cpu_ms"] = cpu / frames * 1000;
    state.counters["tanks_in_view"] = static_cast<double>(inView) / frames;
    state.counters["min_in_view"] = static_cast<double>(minInView);
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["terrain_triangles"] = static_cast<double>(stats.terrainTriangles);
    state.counters["raster_threads"] = RasterThreads::Running();
    state.SetLabel(session->Window().RendererName());
    // ARMORFALL_FRAME_BENCH_SHOT=FILE.png keeps the last frame, to see what was measured.
    if (const char* shot = std::getenv("ARMORFALL_FRAME_BENCH_SHOT"))
        if (!session->Screenshot(shot, &error)) af::Log::Error("frame bench: " + error);
    session.reset();
    std::filesystem::remove_all(folder);
}

// The floor: the game's triangle count over the whole window, one draw, nothing else.
void BM_ReferenceFrame(benchmark::State& state) {
    Offscreen();
    RasterThreads threads(static_cast<int>(state.range(2)));
    af::WindowSettings ws;
    ws.height = static_cast<int>(state.range(1));
    ws.width = WidthFor(ws.height);
    ws.vsync = false;
    std::string error;
    auto window = af::Window::Open(ws, &error);
    auto frame = window ? af::ReferenceFrame::Create(*window, static_cast<int>(state.range(0)), &error) : nullptr;
    if (!frame) {
        state.SkipWithError(("no GL window here: " + error).c_str());
        return;
    }
    for (int i = 0; i < 10; ++i) frame->Draw();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) frame->Draw();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) / frames * 1000;
    state.counters["triangles"] = frame->Triangles();
    state.counters["raster_threads"] = RasterThreads::Running();
    state.SetLabel(window->RendererName());
}

// The renderer's own demo battlefield (16 tanks, trees, houses, rain, an explosion, a few
// widgets), no game behind it.
void BM_RenderDemoFrame(benchmark::State& state) {
    Offscreen();
    RasterThreads threads(static_cast<int>(state.range(1)));
    af::WindowSettings ws;
    ws.height = static_cast<int>(state.range(0));
    ws.width = WidthFor(ws.height);
    ws.vsync = false;
    std::string error;
    auto window = af::Window::Open(ws, &error);
    af::RendererSettings rs;
    rs.shadows = af::ShadowMode::Off;
    auto renderer = window ? af::Renderer::Create(*window, rs, &error) : nullptr;
    if (!renderer) {
        state.SkipWithError(("no GL window here: " + error).c_str());
        return;
    }
    af::EngineSettings es;
    es.fixedFrameTime = 1.0 / 60.0;
    af::Engine engine(es);
    engine.AddSystem(renderer.get());
    af::BuildDemoScene(engine, {});
    for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) engine.Frame(1.0 / 60);
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuStart) / frames * 1000;
    state.counters["triangles"] = static_cast<double>(renderer->Stats().triangles);
    state.counters["raster_threads"] = RasterThreads::Running();
    state.SetLabel(window->RendererName());
    engine.RemoveSystem(renderer.get());
}

} // namespace

// Args: shadows off (0) or on (1); the HUD hidden (0) or drawn (1); the window's height (the
// width is 16:9); the rasteriser's threads (0: one per core). 300 frames are 10 s of battle: the
// fight is on by then and not yet over.
BENCHMARK(BM_PlayFrame16Tanks)
    ->ArgNames({"shadows", "hud", "height", "threads"})
    ->Args({0, 1, 720, 2})
    ->Args({1, 1, 720, 2})
    ->Args({0, 0, 720, 2})
    ->Args({0, 1, 1080, 0})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Args: triangles (the game's frame draws about 26k, it drew 64k before its ground had levels
// of detail), height, threads.
BENCHMARK(BM_ReferenceFrame)
    ->ArgNames({"triangles", "height", "threads"})
    ->Args({26000, 720, 2})
    ->Args({64000, 720, 2})
    ->Args({26000, 1080, 0})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderDemoFrame)
    ->ArgNames({"height", "threads"})
    ->Args({720, 2})
    ->Args({1080, 0})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
