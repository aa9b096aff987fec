#include "game/app/TutorialPilot.h"

#include <cmath>
#include <optional>
#include <utility>

#include "game/ai/StatePatternEnemy.h"
#include "game/app/Bearing.h"
#include "game/battle/Wall.h"
#include "game/combat/TankController.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"
#include "platform/vehicle/GunLaying.h"

namespace {

constexpr float Gravity = 9.81f;
// Where it aims: the middle of the fence's target, the middle of a tank's hull.
constexpr float FenceAimHeight = 1.3f;
constexpr float TankAimHeight = 0.9f;


} // namespace

void TutorialPilot::OnFirstFrame() {
    af::Object& tank = GetObject();
    self.Reset(tank.GetComponent<TankController>());
    drive.Reset(tank.GetComponent<af::DriveController>());
    gun.Reset(drive ? drive->Gun() : tank.GetComponent<af::GunController>());
    // It takes the wheel from the player's controls.
    if (drive) drive->SetDriver(this);
    habits.Seed(GetEngine().random.NextU32());
    turnAtBearing = habits.Range(settings.turnAtMin, settings.turnAtMax);
}

af::TankCommand TutorialPilot::NextCommand(af::DriveController&) {
    af::TankCommand command = hull;
    command.fire = std::exchange(fireNext, false);
    const af::GunController* g = gun.Get();
    if (laying && g && IsActiveAndEnabled()) {
        const af::GunLay lay = af::LayGun(*g, aim, ShellSpeed(), Gravity);
        if (lay.valid) {
            const float dt = GetEngine().time.fixedDeltaTime;
            command.turret = af::LayingInput(lay.bearingError, g->rotationSpeed, dt);
            command.elevation = af::LayingInput(lay.elevationError, g->elevationSpeed, dt);
        }
    }
    return command;
}

void TutorialPilot::OnFrame() {
    const TutorialManager* tutorial = TutorialManager::instance(GetEngine());
    const float dt = GetEngine().time.deltaTime;
    if (!tutorial || dt <= 0 || !drive || !gun || !self) return;

    const int lesson = tutorial->Lesson();
    if (lesson != lessonSeen) {
        lessonSeen = lesson;
        reading = habits.Range(settings.readingMin, settings.readingMax);
    }
    if (reading > 0) {
        reading -= dt;
        activity = "read";
        Stop();
        return;
    }

    switch (lesson) {
    case 1:
        if (!tutorial->goToPoint && tutorial->greenPoint) {
            DriveToMarker(*tutorial);
            return;
        }
        break;
    case 2:
        if (!tutorial->shootToWall && tutorial->wall) {
            ShootAt(tutorial->wall->GetObject().Position() + af::Vec3::Up() * FenceAimHeight, nullptr, dt);
            return;
        }
        break;
    case 4:
        // The button the lesson points at, tapped once.
        if (!repaired && tutorial->healButton) {
            tutorial->healButton->Click();
            repaired = true;
            activity = "repair";
        }
        break;
    case 5:
        if (const TankController* enemy = tutorial->botController; enemy && !enemy->IsDestroy()) {
            ShootAt(enemy->GetObject().Position() + enemy->GetObject().Up() * TankAimHeight, enemy, dt);
            return;
        }
        break;
    default:
        break;
    }
    laying = false;
    activity = lesson >= 6 ? "done" : "wait";
    Stop();
}

// "Drive forward, turn right": down the lane while the marker is ahead, then round to it.
void TutorialPilot::DriveToMarker(const TutorialManager& tutorial) {
    const af::Vec3 marker = tutorial.greenPoint->Position();
    const float bearing = app::BearingTo(GetObject(), marker);
    if (!turning && bearing > -turnAtBearing && bearing < turnAtBearing) {
        activity = "drive";
        hull = {};
        hull.throttle = 1;
        return;
    }
    turning = true;
    activity = "turn";
    Steer(marker, true);
}

void TutorialPilot::ShootAt(const af::Vec3& point, const TankController* target, float dt) {
    laying = true;
    aim = point;
    activity = "shoot";
    const bool clear = ClearShot(point, target);
    noShot = clear ? 0 : noShot + dt;
    if (noShot > settings.approachEnemyAfter) {
        activity = "drive";
        Steer(point, true);
    } else if (std::fabs(app::BearingTo(GetObject(), point)) > settings.faceTolerance) {
        // A new player turns the tank to what it shoots at; the turret follows on its own.
        activity = "turn";
        Steer(point, true);
        hull.throttle = 0;
    } else {
        Stop();
    }

    // A press acts in the next step; let that shot leave before judging the next one.
    if (firePressed) {
        firePressed = false;
        return;
    }
    af::GunController* g = gun.Get();
    if (!clear || g->IsReloading()) return;
    const af::GunLay lay = af::LayGun(*g, point, ShellSpeed(), Gravity);
    if (!lay.valid || std::fabs(lay.bearingError) > settings.bearingTolerance ||
        std::fabs(lay.elevationError) > settings.elevationTolerance)
        return;
    fireNext = true;
    firePressed = true;
}

void TutorialPilot::Steer(const af::Vec3& point, bool stopToTurn) {
    const float bearing = app::BearingTo(GetObject(), point);
    hull = {};
    hull.steering = af::Clamp(bearing / settings.fullSteerAngle, -1, 1);
    const bool onTheSpot = stopToTurn && std::fabs(bearing) > settings.turnOnSpotAngle;
    hull.throttle = onTheSpot ? 0.0f : 1.0f - std::fabs(bearing) / 90.0f;
}

void TutorialPilot::Stop() {
    hull = {};
    hull.brake = 1;
}

// Nothing solid on the way from the barrel to the point; for a tank, the tank is what the ray
// meets. The barrel outlet stands clear of the own turret, so a ray from it meets only others.
bool TutorialPilot::ClearShot(const af::Vec3& point, const TankController* target) const {
    af::PhysicsWorld* world = GetEngine().Service<af::PhysicsWorld>();
    const af::Object* outlet = gun ? gun->BarrelOutlet() : nullptr;
    if (!world || !outlet) return false;
    const af::Vec3 from = outlet->Position();
    const float distance = af::Distance(from, point);
    if (distance <= 0) return false;
    const std::optional<af::RayHit> hit = world->Raycast(from, (point - from) / distance, distance + 2);
    if (!target) return !hit || hit->distance >= distance - 0.5f;
    return hit && StatePatternEnemy::TankOf(*hit) == target;
}

float TutorialPilot::ShellSpeed() const {
    const af::AmmoRow* row = gun ? gun->SelectedRow() : nullptr;
    return row && row->velocity > 0 ? static_cast<float>(row->velocity) : 160.0f;
}
