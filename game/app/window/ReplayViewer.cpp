/*
 * Plays a recorded battle in a window and exits with a code that tells whether it came out as
 * recorded. The entry function loads the recording, opens a play session on a temporary data
 * folder, starts the recorded battle and hands it to a viewer loop. Each pass of that loop draws
 * one picture, but the engine advances only by recorded frames, as many as the elapsed time at the
 * chosen speed pays for. Pausing therefore stops the battle while the window, the status line and
 * the free camera go on. The playback must be detached before the session is destroyed.
 */
#include "game/app/window/ReplayViewer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/app/BattleOptions.h"
#include "game/app/GameRuntime.h"
#include "game/app/SimCommand.h"
#include "game/app/ReplayPlayback.h"
#include "game/app/window/PlaySession.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/TextTrim.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/CameraView.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// Index 2 is normal speed. The constructor's loop and the limits on the + and - keys count on
// exactly six entries, so a change of length must reach them too.
constexpr double Speeds[] = {0.25, 0.5, 1, 2, 4, 8};
constexpr double LongestDrawnFrame = 0.1;   // real seconds one drawn frame may stand for
// Keeps the window answering when recorded frames are very short; time left unpaid stays in owed
// for the next picture.
constexpr int MostFramesPerDraw = 1000;     // recorded frames played before a picture at most
constexpr float FreeCameraSpeed = 25;       // m/s
constexpr float MouseDegrees = 0.2f;        // per pixel of mouse travel

// Owns a temporary folder for as long as it lives. An empty path means that it could not be made,
// which the caller has to check.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "armorfall-replay-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so the pattern is the path only
        // after it succeeds.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        // Taking an error code keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// Holds references only, so the options, session and playback must outlive it. The window's
// listener captures this object's address, which is why it cannot be copied and why the destructor
// takes the listener away.
class Viewer {
public:
    Viewer(const ReplayViewerOptions& o, PlaySession& session, ReplayPlayback& playback)
        : options(o), session(session), playback(playback), engine(session.Runtime().Engine()) {
        // A speed that is not in the table, such as 3, leaves the viewer at 1x.
        speedIndex = 2;
        for (int i = 0; i < 6; ++i)
            if (std::fabs(Speeds[i] - o.speed) < 1e-9) speedIndex = i;
        session.Window().SetEventListener([this](const SDL_Event& e) { OnEvent(e); });
        MakeOverlay();
    }
    ~Viewer() { session.Window().SetEventListener(nullptr); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Draws until the window closes, Escape is pressed or the asked number of pictures is reached,
    // then takes the screenshot of the last one if wanted. Leaving before the recording ends
    // returns 0, since nothing has been found to differ.
    int Run() {
        af::Renderer& renderer = session.Renderer();
        Clock::time_point last = Clock::now();
        long drawn = 0;
        while (!engine.QuitRequested() && !leave) {
            const Clock::time_point now = Clock::now();
            // With a set number of pictures each one stands for the same fixed time, so where the
            // battle has got to does not depend on how fast the machine draws.
            double real = options.frames > 0 ? ScriptedFrameTime : std::chrono::duration<double>(now - last).count();
            real = std::clamp(real, 0.0, LongestDrawnFrame);
            last = now;
            renderer.FrameStart(engine);  // the window's events, to OnEvent
            // Only the battle's time is scaled. The camera below gets the real seconds, so it
            // flies equally fast at every speed and also during a pause.
            if (!paused && !playback.Done()) Play(real * Speeds[speedIndex]);
            if (playback.Done() && !ended) End();
            MoveCamera(static_cast<float>(real));
            ShowStatus();
            renderer.FrameEnd(engine);
            if (options.frames > 0 && ++drawn >= options.frames) break;
        }
        if (!options.screenshot.empty()) {
            std::string why;
            if (!session.Screenshot(options.screenshot, &why)) {
                std::fprintf(stderr, "armorfall replay: no screenshot: %s\n", why.c_str());
                return 1;
            }
        }
        return ended && !matches ? 1 : 0;
    }

private:
    // Adds to the battle time owed and pays it off in whole recorded frames, never splitting one.
    // At 2x a picture of 0.03 s owes 0.06; with recorded frames of 0.025 two are played and 0.01
    // waits for the next picture.
    void Play(double seconds) {
        owed += seconds;
        int played = 0;
        while (!playback.Done() && owed >= playback.NextFrameLength() && played < MostFramesPerDraw) {
            // The playback's calls must enclose the engine's frame, which has to run with exactly
            // the length the playback gives.
            const double dt = playback.BeforeFrame();
            engine.Frame(dt);
            playback.AfterFrame();
            owed -= dt;
            ++played;
            // Tried again after each frame until a camera and a living tank exist; from then on
            // only Tab changes the target.
            if (!following) Follow(0);  // the player's tank, once it stands
        }
        if (playback.Done()) owed = 0;
    }

    // Compares the final state once; the ended flag keeps the loop from coming here again, and the
    // result decides both the status line and the exit code.
    void End() {
        ended = true;
        matches = playback.EndMatches();
        if (matches)
            std::fprintf(stderr, "armorfall replay: the battle ended in the recorded state\n");
        else
            std::fprintf(stderr, "armorfall replay: %s\n", playback.Divergence().c_str());
    }

    // The living tanks, the player's first.
    std::vector<TankController*> Tanks() const {
        // Built afresh at each call because tanks die as the battle plays. The others keep the
        // order of the hub's list behind the player's.
        std::vector<TankController*> out;
        if (const GameManager* gm = GameManager::instance(engine))
            for (TankController* t : af::Targets(gm->allTanks))
                if (t && !t->IsDestroy()) out.insert(t == gm->playerController ? out.begin() : out.end(), t);
        return out;
    }

    af::FollowCamera* Camera() const {
        const GameManager* gm = GameManager::instance(engine);
        return gm ? gm->mainCamera : nullptr;
    }

    // Moves the camera by step places through the living tanks; 0 keeps the current one. Does
    // nothing while there is no camera or no tank.
    void Follow(int step) {
        af::FollowCamera* camera = Camera();
        const std::vector<TankController*> tanks = Tanks();
        if (!camera || tanks.empty()) return;
        const TankController* current = nullptr;
        for (TankController* t : tanks)
            if (&t->GetObject() == camera->Target()) current = t;
        size_t at = 0;
        for (size_t i = 0; i < tanks.size(); ++i)
            if (tanks[i] == current) at = i;
        // Wraps round: with three tanks, going on from index 2 gives (2 + 3 + 1) % 3 = 0. If the
        // camera's target is no longer among the living, it starts over at the front of the list.
        at = current ? (at + tanks.size() + step) % tanks.size() : 0;
        // The free camera switches this component off, so following has to switch it on again.
        camera->SetEnabled(true);
        camera->SetTarget(&tanks[at]->GetObject());
        camera->Snap();
        following = true;
        free = false;
        const GameManager* gm = GameManager::instance(engine);
        followed = std::string(TrimText(tanks[at]->tankNameKey)) +
                   (gm && tanks[at] == gm->playerController ? " (player)"
                    : gm && gm->playerController && tanks[at]->team == gm->playerController->team ? " (ally)"
                                                                                                  : " (enemy)");
    }

    // Takes the camera over where it stands, reading its angles from the present view so that the
    // picture does not jump.
    void FreeCamera() {
        af::FollowCamera* camera = Camera();
        if (!camera) return;
        camera->SetEnabled(false);
        const af::Vec3 forward = camera->GetObject().Rotation() * af::Vec3::Forward();
        yaw = std::atan2(forward.x, forward.z) * af::RadToDeg;
        // Positive pitch looks down, hence the minus: a forward.y of 0.5 gives -30 degrees. The
        // clamp guards asin against a value rounded to just outside its range, which would give
        // NaN.
        pitch = -std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * af::RadToDeg;
        free = true;
    }

    void MoveCamera(float seconds) {
        af::FollowCamera* camera = Camera();
        if (!free || !camera) return;
        af::Object& o = camera->GetObject();
        const af::Quat rotation = af::Quat::Euler(pitch, yaw, 0);
        // Each pair of keys gives 1, 0 or -1, so opposite keys cancel out. Forward and sideways
        // follow the view, while E and Q move along the world's vertical.
        af::Vec3 move = rotation * af::Vec3::Forward() * static_cast<float>(held[0] - held[1]) +
                        rotation * af::Vec3::Right() * static_cast<float>(held[2] - held[3]) +
                        af::Vec3::Up() * static_cast<float>(held[4] - held[5]);
        o.SetPosition(o.Position() + move * (FreeCameraSpeed * seconds));
        o.SetRotation(rotation);
    }

    void OnEvent(const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode key = e.key.keysym.sym;
            // The order is that of the pairs in MoveCamera: forward and back, right and left, up
            // and down.
            const SDL_Keycode moves[] = {SDLK_w, SDLK_s, SDLK_d, SDLK_a, SDLK_e, SDLK_q};
            for (int i = 0; i < 6; ++i)
                if (key == moves[i]) held[i] = down ? 1 : 0;
            // Releases and key repeats end here, after the held keys are noted, so holding Space
            // or + acts only once.
            if (!down || e.key.repeat) return;
            if (key == SDLK_SPACE) paused = !paused;
            if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) speedIndex = std::min(speedIndex + 1, 5);
            if (key == SDLK_MINUS || key == SDLK_KP_MINUS) speedIndex = std::max(speedIndex - 1, 0);
            if (key == SDLK_TAB) Follow(1);
            if (key == SDLK_f) FreeCamera();
            if (key == SDLK_ESCAPE) leave = true;
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            if (e.button.button == SDL_BUTTON_LEFT) looking = e.type == SDL_MOUSEBUTTONDOWN;
        } else if (e.type == SDL_MOUSEMOTION && looking && free) {
            yaw += e.motion.xrel * MouseDegrees;
            // Stopping short of straight up and down keeps the view from tipping over.
            pitch = std::clamp(pitch + e.motion.yrel * MouseDegrees, -89.0f, 89.0f);
        }
    }

    void MakeOverlay() {
        af::Object* root = engine.CreateObject("ReplayOverlay");
        engine.KeepAcrossLoads(root);
        auto* ui = root->AddComponent<af::UiRoot>();
        ui->sortOrder = 2000;  // above the HUD and the loading screen
        ui->SetMatch(1);
        // Along the bottom, clear of the HUD's team columns and buttons.
        af::Object* band = engine.CreateObject("Band", root);
        af::EnsureWidgetRect(*band).SetFixed({0, 1}, {0, 1}, {0, 0}, {1000, 40});
        band->AddComponent<af::ImageView>()->color = {0, 0, 0, 0.55f};
        af::Object* line = engine.CreateObject("Status", band);
        af::EnsureWidgetRect(*line).SetFixed({0, 0}, {0, 0}, {14, 7}, {980, 30});
        auto* label = line->AddComponent<af::Label>("");
        label->SetFontSize(20);
        label->markup = false;
        label->color = {1, 0.9f, 0.4f, 1};
        // Kept as a handle, so ShowStatus can find the label gone and simply skip its work.
        status.Reset(label);
    }

    void ShowStatus() {
        af::Label* label = status.Get();
        if (!label) return;
        char speed[16];
        std::snprintf(speed, sizeof speed, "%gx", Speeds[speedIndex]);
        std::string text = std::string("REPLAY ") + speed + (paused ? "  PAUSED" : "") + "  " +
                           (free ? std::string("free camera") : "following " + followed);
        if (ended)
            text += matches ? "  - ended in the recorded state" : "  - " + playback.Divergence();
        else
            text += "  (Space pause, +/- speed, Tab next tank, F free camera)";
        label->SetText(text);
    }

    const ReplayViewerOptions& options;
    PlaySession& session;
    ReplayPlayback& playback;
    af::Engine& engine;
    af::Handle<af::Label> status;
    int speedIndex = 2;
    // Battle seconds asked for but not yet played.
    double owed = 0;
    bool paused = false, leave = false, ended = false, matches = false;
    bool following = false, free = false, looking = false;
    std::string followed = "-";
    int held[6] = {};
    float yaw = 0, pitch = 0;
};

} // namespace

// Every failure before the viewer starts prints its reason and returns 1. The cheap checks on the
// file come first, before a window is opened.
int RunReplayViewer(const ReplayViewerOptions& o) {
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "armorfall replay: %s\n", why.c_str());
        return 1;
    };
    std::unique_ptr<ReplayPlayback> playback;
    try {
        Replay replay = ReadReplayFile(o.file);
        // Has to come before the next step, which moves the replay into the playback.
        ReplayPlayback::CheckMadeHere(replay, o.assetFolder);
        playback = std::make_unique<ReplayPlayback>(std::move(replay));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // Declared before the session, so on every way out the session is destroyed first and the
    // folder it uses is removed after it.
    ScratchFolder scratch;
    if (scratch.path.empty()) return fail("cannot make a temporary data folder");
    try {
        // The folder must be filled before the session opens on it.
        playback->PrepareDataFolder(scratch.path);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const ReplayStart& start = playback->Recorded().start;
    PlayOptions po;
    po.choice = start.choice;
    po.seed = start.seed;
    po.dataFolder = scratch.path;
    po.assetFolder = o.assetFolder;
    po.width = o.width;
    po.height = o.height;
    po.frames = o.frames;
    // A run of a set number of pictures need not wait for the display.
    po.vsync = o.frames == 0;
    po.audio = o.audio;
    po.record = false;
    po.prompts = false;
    std::string error;
    std::unique_ptr<PlaySession> session = PlaySession::Open(po, &error);
    if (!session) return fail(error);
    int code = 1;
    {
        GameRuntime& runtime = session->Runtime();
        // The recorded choice is checked against this session's own missions, maps and tanks
        // before anything is started.
        std::string problem = CheckBattleChoice(start.choice, static_cast<int>(runtime.Record().missions.size()),
                                                runtime.MapKeys());
        if (problem.empty()) problem = CheckTanks(runtime.Record(), start.choice, true);
        if (!problem.empty()) return fail("the recorded battle cannot be played: " + problem);
        if (runtime.StartBattle(start.choice).empty())
            return fail("the recorded battle on '" + start.choice.map + "' cannot be started");
        try {
            playback->Begin(session->Runtime());
        } catch (const ReplayError& e) {
            // The session is destroyed before the playback on return, so the playback lets go of
            // it here first.
            playback->Detach();
            return fail(e.what());
        }
        // Lives only inside this block: its destructor still needs the session's window, which is
        // gone after the reset below.
        Viewer viewer(o, *session, *playback);
        code = viewer.Run();
    }
    playback->Detach();
    session.reset();
    return code;
}

} // namespace app
