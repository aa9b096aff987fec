// battle-preview: battles played in a window as a player plays them — the mouse turning the
// camera (relative motion, as a captured pointer reports it), the sight on the right button, the
// fire key — with a screenshot of each moment the battle aids are for. Every event goes through
// the window's event queue, so it takes the same path as a player's.
#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "game/app/window/LoadingScreen.h"
#include "game/app/window/MouseLook.h"
#include "game/app/window/PlaySession.h"
#include "game/app/window/ThreatPointers.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/PopupPanel.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/vehicle/FollowCamera.h"

namespace fs = std::filesystem;

namespace {

const char* Help =
    "usage: battle-preview --out DIR [--width W --height H] [--only NAME[,NAME...]]\n"
    "Plays battles offscreen (or in the window of a display) as a player would and writes\n"
    "aim.png, fire.png, sight.png, hit.png, kill.png, pointer.png, victory.png, defeat.png and loading.png\n"
    "into DIR. --only keeps to the named pictures (without .png).\n";

void Push(SDL_Event e) { SDL_PushEvent(&e); }

void Motion(float dx, float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = static_cast<Sint32>(std::lround(dx));
    e.motion.yrel = static_cast<Sint32>(std::lround(dy));
    Push(e);
}

void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
}

void Button(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
}

// A player at the mouse: turns the camera toward a point a few hundred pixels a frame at most,
// fires with the space bar.
class Gunner {
public:
    explicit Gunner(app::PlaySession& s) : session(s) {}

    af::Engine& Engine() { return session.Runtime().Engine(); }
    GameManager* Hub() { return GameManager::instance(Engine()); }
    TankController* Player() { return Hub() ? Hub()->playerController : nullptr; }

    void Frames(int n, const std::function<void()>& each = {}) {
        for (int i = 0; i < n && !Engine().QuitRequested(); ++i) {
            if (each) each();
            session.Frame();
        }
    }
    // The nearest enemy that still fights.
    TankController* Enemy() {
        TankController* best = nullptr;
        float bestDistance = 1e9f;
        for (TankController* t : af::Targets(Hub()->allTanks))
            if (t && !t->IsDestroy() && t->team != Player()->team) {
                const float d = af::Distance(t->GetObject().Position(), Player()->GetObject().Position());
                if (d < bestDistance) best = t, bestDistance = d;
            }
        return best;
    }
    // One frame's mouse motion toward the point; true once the camera looks at it.
    bool TurnToward(const af::Vec3& point, float maxPixels = 60) {
        const app::MouseLook& look = session.Aim();
        const af::Vec3 origin = Hub()->mainCamera->AimOrigin();
        const af::Vec3 d = point - origin;
        const float yaw = std::atan2(d.x, d.z) * af::RadToDeg;
        const float pitch = std::atan2(d.y, std::hypot(d.x, d.z)) * af::RadToDeg;
        const float perPixel = look.Settings().degreesPerPixel / look.Magnification();
        const float dx = std::clamp(af::WrapAngle(yaw - look.Yaw()) / perPixel, -maxPixels, maxPixels);
        const float dy = std::clamp(-(pitch - look.Pitch()) / perPixel, -maxPixels, maxPixels);
        if (std::fabs(dx) < 0.5f && std::fabs(dy) < 0.5f) return true;
        Motion(dx, dy);
        return false;
    }
    // One frame of driving at a point: forward, steering the hull toward it.
    void DriveToward(const af::Vec3& point) {
        const af::Object& hull = Player()->GetObject();
        const af::Vec3 local = hull.InverseTransformPoint(point);
        const float bearing = std::atan2(local.x, local.z) * af::RadToDeg;
        const bool left = bearing < -5, right = bearing > 5;
        if (!driving) Key(SDL_SCANCODE_W, true);
        if (left != steerLeft) Key(SDL_SCANCODE_A, left);
        if (right != steerRight) Key(SDL_SCANCODE_D, right);
        driving = true, steerLeft = left, steerRight = right;
        session.Frame();
    }
    void StopDriving() {
        Key(SDL_SCANCODE_W, false);
        Key(SDL_SCANCODE_A, false);
        Key(SDL_SCANCODE_D, false);
        driving = steerLeft = steerRight = false;
        session.Frame();
    }
    // After a battle: the advertisement that may come up is closed as a player closes it (Escape
    // once its close button shows), then the result popup is given time to settle.
    void CloseAdvertisement() {
        for (int i = 0; i < 20; ++i) {
            Frames(15);
            Key(SDL_SCANCODE_ESCAPE, true);
            Frames(1);
            Key(SDL_SCANCODE_ESCAPE, false);
            Frames(1);
            if (ResultShown()) break;
        }
        Frames(30);
    }
    bool ResultShown() {
        GuiManager* gui = Hub()->guiManager;
        const bool popup = (gui->winPopup && gui->winPopup->GetObject().IsActive()) ||
                           (gui->losePopup && gui->losePopup->GetObject().IsActive());
        return popup && !Engine().Find("HouseAd");
    }
    void Fire() {
        Key(SDL_SCANCODE_SPACE, true);
        session.Frame();
        Key(SDL_SCANCODE_SPACE, false);
    }
    // Fires at the enemy until its armour drops (or time runs out): true on a hit.
    bool HitEnemy(TankController& enemy, int maxFrames) {
        const float armour = enemy.CurrentArmor();
        for (int i = 0; i < maxFrames && !Engine().QuitRequested(); ++i) {
            if (enemy.CurrentArmor() < armour || enemy.IsDestroy()) return true;
            const bool on = TurnToward(enemy.GetObject().Position() + af::Vec3{0, 1.0f, 0}, 30);
            if (on && i % 3 == 0) Fire();
            else session.Frame();
        }
        return false;
    }

private:
    app::PlaySession& session;
    bool driving = false, steerLeft = false, steerRight = false;
};

struct Preview {
    fs::path out;
    app::PlayOptions options;
    std::string only;

    bool Wanted(const std::string& name) const {
        return only.empty() || ("," + only + ",").find("," + name + ",") != std::string::npos;
    }
    std::unique_ptr<app::PlaySession> Start(BattleFieldType size, const std::string& map, std::uint64_t seed) {
        app::PlayOptions o = options;
        o.choice.mode = GameMode::Battlefield;
        o.choice.size = size;
        o.choice.map = map;
        o.seed = seed;
        o.frames = 1;  // scripted: the fixed step
        std::string error;
        auto session = app::PlaySession::Open(o, &error);
        if (!session || !session->StartBattle(o.choice, &error)) throw std::runtime_error(error);
        return session;
    }
    void Shot(app::PlaySession& session, const std::string& name) {
        std::string error;
        const fs::path file = out / (name + ".png");
        if (!session.Screenshot(file, &error)) throw std::runtime_error(error);
        std::printf("battle-preview: wrote %s\n", file.c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    Preview p;
    p.options.assetFolder = ARMORFALL_ASSET_DIR;
    p.options.vsync = false;
    p.options.audio = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "battle-preview: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return 0;
        } else if (a == "--out") p.out = value();
        else if (a == "--only") p.only = value();
        else if (a == "--width") p.options.width = std::stoi(value());
        else if (a == "--height") p.options.height = std::stoi(value());
        else {
            std::fprintf(stderr, "battle-preview: unknown option '%s'\n%s", a.c_str(), Help);
            return 2;
        }
    }
    if (p.out.empty()) {
        std::fputs(Help, stderr);
        return 2;
    }
    fs::create_directories(p.out);
    p.options.dataFolder = fs::temp_directory_path() / ("battle-preview-" + std::to_string(::getpid()));
    fs::remove_all(p.options.dataFolder);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    try {
        if (p.Wanted("aim") || p.Wanted("fire") || p.Wanted("sight") || p.Wanted("hit") || p.Wanted("kill") || p.Wanted("pointer")) {
            auto session = p.Start(BattleFieldType::One, "Steppe", 21);
            Gunner g(*session);
            g.Frames(40);
            TankController* enemy = g.Enemy();
            if (!enemy) throw std::runtime_error("no enemy in the battle");
            // Aiming: a quick swing toward the enemy, caught while the turret follows.
            g.Frames(6, [&] { g.TurnToward(enemy->GetObject().Position(), 140); });
            if (p.Wanted("aim")) p.Shot(*session, "aim");
            g.Frames(60, [&] { g.TurnToward(enemy->GetObject().Position() + af::Vec3{0, 1, 0}); });
            if (p.Wanted("fire")) {
                // The shot from behind the tank: the muzzle's flash, the barrel back, the tracer.
                g.Fire();
                g.Frames(2);
                p.Shot(*session, "fire");
                g.Frames(40);
            }
            Button(SDL_BUTTON_RIGHT, true);
            g.Frames(20, [&] { g.TurnToward(enemy->GetObject().Position() + af::Vec3{0, 1, 0}); });
            if (p.Wanted("sight")) p.Shot(*session, "sight");
            if (g.HitEnemy(*enemy, 600)) {
                g.Frames(8);
                if (p.Wanted("hit")) p.Shot(*session, "hit");
            }
            for (int tries = 0; tries < 12 && !enemy->IsDestroy(); ++tries) g.HitEnemy(*enemy, 400);
            Button(SDL_BUTTON_RIGHT, false);
            g.Frames(10);
            if (enemy->IsDestroy() && p.Wanted("kill")) p.Shot(*session, "kill");
        }
        if (p.Wanted("pointer")) {
            // Looking away from the enemies the player knows of (in the detection radius, or with
            // the player in their sights), ten of them on their way.
            auto session = p.Start(BattleFieldType::Four, "Steppe", 4);
            Gunner g(*session);
            const auto* threats = session->Runtime().Engine().Find("AimHud")->GetComponent<app::ThreatPointers>();
            // Drives at the nearest enemy until two are known.
            for (int i = 0; i < 1800 && threats->KnownEnemies().size() < 2; ++i) g.DriveToward(g.Enemy()->GetObject().Position());
            g.StopDriving();
            if (threats->KnownEnemies().empty()) throw std::runtime_error("no enemy came to be known");
            const af::Vec3 mine = g.Player()->GetObject().Position();
            const af::Vec3 there = threats->KnownEnemies().front().tank->GetObject().Position();
            const af::Vec3 away{mine.x * 2 - there.x, mine.y + 2, mine.z * 2 - there.z};
            g.Frames(30, [&] { g.TurnToward(away); });
            p.Shot(*session, "pointer");
        }
        if (p.Wanted("defeat")) {
            auto session = p.Start(BattleFieldType::Four, "Village", 5);
            Gunner g(*session);
            for (int i = 0; i < 9000 && g.Hub()->BattleOutcome() == GameManager::Outcome::None; ++i) g.Frames(1);
            g.CloseAdvertisement();
            p.Shot(*session, "defeat");
        }
        if (p.Wanted("victory")) {
            auto session = p.Start(BattleFieldType::One, "Ruins", 9);
            Gunner g(*session);
            g.Frames(30);
            for (int i = 0; i < 60 && g.Hub()->BattleOutcome() == GameManager::Outcome::None; ++i)
                if (TankController* e = g.Enemy()) g.HitEnemy(*e, 300);
            g.CloseAdvertisement();
            p.Shot(*session, g.Hub()->BattleOutcome() == GameManager::Outcome::Won ? "victory" : "victory-not-won");
        }
        if (p.Wanted("loading")) {
            auto session = p.Start(BattleFieldType::Two, "Forest", 3);
            app::LoadingScreen loading(session->Runtime().Engine(), "Forest");
            loading.Show("Building navigation", 0.45f, &session->Renderer());
            p.Shot(*session, "loading");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "battle-preview: %s\n", e.what());
        fs::remove_all(p.options.dataFolder);
        return 1;
    }
    fs::remove_all(p.options.dataFolder);
    return 0;
}
