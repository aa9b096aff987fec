#include "game/app/window/MouseLook.h"

#include <algorithm>
#include <cmath>

#include "game/app/window/SceneParts.h"
#include "game/app/window/ShotPath.h"
#include "game/battle/Area.h"
#include "game/battle/GameManager.h"
#include "game/battle/MissionManager.h"
#include "game/combat/TankController.h"
#include "platform/engine/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"

namespace app {
namespace {

constexpr float MinMagnification = 2, MaxMagnification = 8;

// The world bearing of the turret's forward, degrees.
float TurretBearing(const af::GunController& gun) {
    const af::Vec3 f = gun.Turret()->Forward();
    return std::atan2(f.x, f.z) * af::RadToDeg;
}

// Where the camera looks first: along the turret, unless the tank was set down facing well away
// from the battle's area (its patrol route's middle: the village on the Village map), which the
// player should see first; the turret then swings round to it.
float StartBearing(af::Engine& engine, const af::GunController& gun) {
    const float turret = TurretBearing(gun);
    const GameManager* hub = GameManager::instance(engine);
    const Area* area = hub && hub->missionManager ? hub->missionManager->currentArea : nullptr;
    if (!area || area->waypoints.empty()) return turret;
    af::Vec3 middle;
    for (const af::Object* w : area->waypoints) middle = middle + w->Position();
    middle = middle / static_cast<float>(area->waypoints.size());
    const af::Vec3 to = middle - gun.Turret()->Position();
    if (std::hypot(to.x, to.z) < 30) return turret;  // already in the middle of it
    const float toward = std::atan2(to.x, to.z) * af::RadToDeg;
    return std::fabs(af::WrapAngle(toward - turret)) > 45 ? toward : turret;
}

} // namespace

MouseLook::MouseLook(af::InputSystem& i, MouseLookSettings s) : input(i), settings(s), distance(s.distance) {}

void MouseLook::Reset() {
    started = false;
    sight = sightToggled = false;
    magnification = 4;
    distance = settings.distance;
    active = false;
    ShowOwnTank(true);
    tank.Reset(nullptr);
}

void MouseLook::Release(af::Engine&) {
    active = false;
    sight = sightToggled = false;
    ShowOwnTank(true);
}

void MouseLook::FrameStart(af::Engine& engine) {
    const SceneParts scene = PartsOf(engine);
    af::FollowCamera* camera = scene.camera;
    TankController* player = scene.player;
    af::DrivingControls* controls = af::DrivingControls::current(engine);
    af::GunController* gun = player ? player->Gun() : nullptr;
    const bool onPlayer = camera && player && gun && gun->Turret() && !player->IsDestroy() &&
                          camera->Target() == &player->GetObject();
    af::CameraView* view = camera ? camera->GetObject().GetComponent<af::CameraView>() : nullptr;
    if (!onPlayer) {
        // The camera switcher follows another tank, or there is no battle: behind it as before.
        if (active || sight) Release(engine);
        if (camera && camera->Orbiting()) {
            camera->ClearOrbit();
            camera->SetEye(nullptr);
            if (view) view->fieldOfView = normalFieldOfView;
        }
        if (controls) controls->ClearAimPoint();
        return;
    }
    if (tank.Get() != &player->GetObject()) {
        Reset();
        tank.Reset(&player->GetObject());
    }
    if (!started) {
        yaw = StartBearing(engine, *gun);
        pitch = settings.startPitch;
        if (view) normalFieldOfView = view->fieldOfView;
        started = true;
    }
    // Someone else drives the tank (the autopilot, a replay's recorded commands): they lay its
    // gun, and the camera only looks where the turret does.
    const af::DriveController* drive = player->driveController;
    if (autopilot || !controls || !drive || drive->Driver() != controls) {
        Release(engine);
        yaw = TurretBearing(*gun);
        pitch = settings.startPitch;
        camera->orbitRise = settings.rise;
        camera->SetOrbit(yaw, pitch);
        camera->SetEye(nullptr);
        camera->distance = distance;
        if (view) view->fieldOfView = normalFieldOfView;
        if (controls) controls->ClearAimPoint();
        return;
    }
    if (engine.time.timeScale == 0) {
        // Paused or over: the view and the aim stay where they were, the pointer is free.
        active = false;
        return;
    }

    ReadDevices(engine.time.deltaTime);
    ShowOwnTank(!sight);
    camera->orbitRise = settings.rise;
    camera->SetOrbit(yaw, pitch);
    camera->SetEye(sight ? gun->MainGun() : nullptr);
    camera->distance = distance;
    if (view) view->fieldOfView = sight ? settings.sightFieldOfView / magnification : normalFieldOfView;

    const af::Vec3 direction = af::FollowCamera::DirectionOf(yaw, pitch);
    const af::Vec3 origin = camera->AimOrigin();
    aimPoint = origin + direction * settings.aimRange;
    aimHit = false;
    const ShotHit hit = TraceLine(engine, origin, direction, settings.aimRange, &player->GetObject());
    aimPoint = hit.point;
    aimHit = hit.hit;
    if (controls) {
        const af::AmmoRow* row = gun->SelectedRow();
        controls->SetAimPoint(aimPoint, row ? static_cast<float>(row->velocity) : 0.0f);
    }
    active = true;
}

void MouseLook::ReadDevices(float dt) {
    const af::InputState& state = input.State();
    const af::DriveActions& actions = input.Actions();

    // The sight: held on the right button, toggled by Shift and the pad's left shoulder.
    if (state.WasPressed(af::Key::LeftShift) || state.WasPressed(af::Key::RightShift) ||
        state.WasPressed(af::GamepadButton::LeftShoulder))
        sightToggled = !sightToggled;
    Zoom(state.Wheel());
    sight = sightToggled || state.IsHeld(af::MouseButton::Right);

    // Finer in the sight, so a pixel moves the aim as far across the magnified picture.
    const float scale = 1.0f / Magnification();
    const af::ScreenPosition motion = state.MouseDelta();
    if (std::isfinite(motion.x) && std::isfinite(motion.y)) {
        yaw += motion.x * settings.degreesPerPixel * scale;
        pitch -= motion.y * settings.degreesPerPixel * scale;  // the mouse drawn back looks down
    }
    yaw += actions.TurretTurn() * settings.yawRate * dt * scale;
    pitch += actions.GunElevation() * settings.pitchRate * dt * scale;
    yaw = af::WrapAngle(yaw);
    pitch = sight ? std::clamp(pitch, settings.minSightPitch, settings.maxSightPitch)
                  : std::clamp(pitch, settings.minPitch, settings.maxPitch);
}

void MouseLook::Zoom(float notches) {
    if (!(std::fabs(notches) > 0) || !std::isfinite(notches)) return;
    if (sightToggled) {
        const float wanted = magnification * std::pow(2.0f, notches);
        if (wanted < MinMagnification - 1e-3f) {
            sightToggled = false;  // back out of the sight, behind the tank at its nearest
            magnification = MinMagnification;
            return;
        }
        magnification = std::clamp(wanted, MinMagnification, MaxMagnification);
        return;
    }
    if (notches > 0 && distance <= settings.minDistance + 1e-3f) {
        sightToggled = true;  // on past the nearest: into the sight
        magnification = MinMagnification;
        return;
    }
    distance = std::clamp(distance * std::pow(settings.notchZoom, notches), settings.minDistance, settings.maxDistance);
}

void MouseLook::ShowOwnTank(bool shown) {
    if (shown) {
        for (const auto& mesh : hidden)
            if (af::MeshVisual* m = mesh.Get()) m->SetEnabled(true);
        hidden.clear();
        return;
    }
    if (!hidden.empty()) return;
    if (af::Object* root = tank.Get())
        for (af::MeshVisual* m : root->GetComponentsInChildren<af::MeshVisual>())
            if (m->IsEnabled()) {
                m->SetEnabled(false);
                hidden.emplace_back(m);
            }
}

} // namespace app
