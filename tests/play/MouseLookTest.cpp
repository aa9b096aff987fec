// The mouse's way to the gun, end to end: relative motion events (as a captured pointer reports
// them) through the window's event queue, the SDL back end, the input system, the player's
// controls and the mouse look; the camera turns at once, the turret and the gun follow at their
// own speeds through the tank's command, and the aim's marks stand on the picture where the
// shell will land.
#include <algorithm>
#include <cmath>

#include "PlayRig.h"
#include "game/app/window/AimMarks.h"
#include "game/app/window/MouseLook.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "platform/engine/Handle.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WorldProjection.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/DriveController.h"

namespace {

float BearingOf(const af::Vec3& direction) { return std::atan2(direction.x, direction.z) * af::RadToDeg; }

void PushMotion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 320;  // over open ground; a captured pointer does not move
    e.motion.y = 200;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

TEST_F(PlayTest, TheTurretFollowsTheMouseAndTheReticleIsWhereTheShellLands) {
    StartBattle();
    GameManager& hub = *GameManager::instance(Engine());
    // The other tanks hold still and hold their fire: nothing but the mouse moves the player's.
    for (TankController* t : af::Targets(hub.allTanks))
        if (t != hub.playerController) {
            t->driveController->controllable = false;
            t->Gun()->controllable = false;
        }
    Frames(10);
    af::GunController& gun = *hub.playerController->Gun();
    const app::MouseLook& look = session->Aim();
    auto* marks = Engine().Find("AimHud")->GetComponent<app::AimMarks>();
    ASSERT_TRUE(look.Active()) << "the player's devices aim";
    const float yaw0 = look.Yaw(), turret0 = BearingOf(gun.Turret()->Forward());

    // A sweep of 300 pixels to the right in five frames: at 0.12 degrees a pixel the camera turns
    // by 36 at once; the turret, at its own 20 to 34 degrees a second, lags behind.
    for (int i = 0; i < 5; ++i) {
        PushMotion(60, 0);
        Frames(1);
    }
    EXPECT_NEAR(af::WrapAngle(look.Yaw() - yaw0), 36.0f, 0.01f);
    const float turned = af::WrapAngle(BearingOf(gun.Turret()->Forward()) - turret0);
    EXPECT_GT(turned, 1.0f) << "the turret has started round";
    EXPECT_LE(turned, gun.rotationSpeed * 5 * app::ScriptedFrameTime + 0.5f) << "at its own speed, no faster";
    ASSERT_TRUE(marks->ReticleShown());
    ASSERT_TRUE(marks->GunMarkShown());
    const auto apart = [](af::UiVec2 a, af::UiVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    EXPECT_GT(apart(marks->GunMarkPoint(), marks->ReticlePoint()), 40.0f) << "the turret's mark, apart while it catches up";

    // Settled: the turret on the camera's aim, and both marks on one spot.
    Frames(120);
    const af::Vec3 pivot = gun.Turret()->Position();
    const float turret = BearingOf(gun.Turret()->Forward());
    EXPECT_NEAR(af::WrapAngle(turret - BearingOf(look.AimPoint() - pivot)), 0.0f, 0.3f) << "laid on the aim point";
    EXPECT_NEAR(af::WrapAngle(turret - look.Yaw()), 0.0f, 1.0f) << "and so along the camera's bearing";
    EXPECT_LT(apart(marks->GunMarkPoint(), marks->ReticlePoint()), 4.0f);
    // The gun's mark: on the ground (the terrain collider's own surface there)...
    ASSERT_TRUE(marks->GunPointHit());
    const af::Vec3 spot = marks->GunPoint();
    af::Object* ground = Engine().Find("TerrainCollider");
    ASSERT_NE(ground, nullptr);
    const af::Vec3 local = spot - ground->Position();
    EXPECT_NEAR(spot.y, ground->Position().y + ground->GetComponent<af::HeightfieldCollider>()->HeightAt(local.x, local.z),
                0.05f);
    // ...drawn where that spot is in the picture...
    session->Renderer().FrameEnd(Engine());
    const af::ScreenPoint onScreen = af::ProjectToScreen(spot, session->Renderer().CameraProjection(), 640, 360);
    ASSERT_TRUE(onScreen.inFront);
    const float scale = Engine().Find("AimHud")->GetComponent<af::UiRoot>()->ScaleFor(640, 360);
    EXPECT_NEAR(marks->GunMarkPoint().x * scale, onScreen.x, 1.0f);
    EXPECT_NEAR(marks->GunMarkPoint().y * scale, onScreen.y, 1.0f);

    // ...and on the shell's own way. Nearer ground first (the mouse drawn back 50 pixels: 6
    // degrees down), where the shell comes down steeply enough that a centimetre of height is
    // not a metre of range; then fired and followed step by step (one physics step a frame): its
    // last step in the air (the contact is met at the end of it and the shell bursts in the next)
    // passes over the mark.
    for (int i = 0; i < 5; ++i) {
        PushMotion(0, 10);
        Frames(1);
    }
    Frames(60);
    ASSERT_TRUE(marks->GunPointHit());
    const af::Vec3 near = marks->GunPoint();
    ASSERT_LT(af::Distance(near, gun.Turret()->Position()), 40) << "nearer ground";
    gun.loadingTime = 100;  // loaded
    Queue(af::InputEvent::KeyDown(af::Key::Space));
    // A handle: the shell's object goes at the end of the frame it bursts in.
    af::Handle<const Projectile> shell;
    bool found = false, burst = false;
    af::Vec3 before, last;
    for (int step = 0; step < 200 && !burst; ++step) {
        Engine().Frame(0.02);
        if (step == 0) Queue(af::InputEvent::KeyUp(af::Key::Space));
        if (!found)
            for (const Projectile* p : Engine().FindAll<Projectile>())
                if (p->Owner() == hub.playerController) shell = p, found = true, last = p->GetObject().Position();
        if (!found) continue;
        burst = !shell || shell->HasExploded();
        if (burst) break;
        before = last;
        last = shell->GetObject().Position();
    }
    ASSERT_TRUE(found) << "the gun fired";
    ASSERT_TRUE(burst) << "the shell met something";
    const af::Vec3 way = (last - before).Normalized();
    const float along = af::Dot(near - before, way);
    const af::Vec3 aside = near - before - way * along;
    EXPECT_GE(along, 0) << "the mark is past where the shell was a step before it met the ground";
    EXPECT_LE(along, af::Distance(last, before)) << "and not past where it met it";
    EXPECT_LT(aside.Length(), 0.3f) << "on its line";
}

} // namespace

namespace {

// The other ways to aim: the right stick turns the camera at its steady rate, the wheel brings it
// nearer and, past the nearest, into the sight, whose magnification it then steps; the right
// button holds the sight and Shift toggles it; a pause lets the pointer go.
TEST_F(PlayTest, TheStickTheWheelAndTheSightAimAndAPauseLetsThePointerGo) {
    StartBattle();
    Frames(10);
    const app::MouseLook& look = session->Aim();
    ASSERT_TRUE(look.Active());
    EXPECT_TRUE(look.WantsPointer());
    const app::MouseLookSettings settings;

    // Half a second at full right stick: 45 degrees at 90 a second.
    const float yaw0 = look.Yaw();
    Queue(af::InputEvent::GamepadAdded(0));
    Queue(af::InputEvent::GamepadAxisMoved(0, af::GamepadAxis::RightX, 1));
    Frames(15);
    Queue(af::InputEvent::GamepadAxisMoved(0, af::GamepadAxis::RightX, 0));
    Frames(1);
    EXPECT_NEAR(af::WrapAngle(look.Yaw() - yaw0), 45.0f, 3.5f);

    // The wheel: a notch toward the tank brings the camera nearer by its factor.
    const float far = look.CameraDistance();
    Queue(af::InputEvent::MouseWheel(1));
    Frames(1);
    EXPECT_NEAR(look.CameraDistance(), far * settings.notchZoom, 0.01f);
    // At the nearest, one more notch is the sight at 2x; the next 4x; two back out of it.
    for (int i = 0; i < 30 && look.CameraDistance() > settings.minDistance + 1e-3f; ++i) {
        Queue(af::InputEvent::MouseWheel(1));
        Frames(1);
    }
    EXPECT_FALSE(look.Sight());
    Queue(af::InputEvent::MouseWheel(1));
    Frames(1);
    EXPECT_TRUE(look.Sight());
    EXPECT_FLOAT_EQ(look.Magnification(), 2.0f);
    Queue(af::InputEvent::MouseWheel(1));
    Frames(1);
    EXPECT_FLOAT_EQ(look.Magnification(), 4.0f);
    Queue(af::InputEvent::MouseWheel(-2));
    Frames(1);
    EXPECT_FALSE(look.Sight()) << "below 2x: behind the tank again";
    EXPECT_NEAR(look.CameraDistance(), settings.minDistance, 0.01f);

    // The right button holds the sight; Shift toggles it.
    Queue(af::InputEvent::MouseDown(af::MouseButton::Right));
    Frames(1);
    EXPECT_TRUE(look.Sight());
    Queue(af::InputEvent::MouseUp(af::MouseButton::Right));
    Frames(1);
    EXPECT_FALSE(look.Sight());
    Tap(af::Key::LeftShift);
    EXPECT_TRUE(look.Sight());
    Tap(af::Key::LeftShift);
    EXPECT_FALSE(look.Sight());

    // Paused: nothing aims and the pointer is free; resumed, it is held again.
    Tap(af::Key::Escape);
    ASSERT_EQ(Engine().time.timeScale, 0.0f);
    EXPECT_FALSE(look.WantsPointer());
    Tap(af::Key::Escape);
    EXPECT_TRUE(look.WantsPointer());
}

} // namespace
