/*
 * Turns changes seen in the scene into the looks of a shot, without being told of any event. A gun
 * whose loading time has dropped since the last look has fired: that restarts the tank's shot
 * clock, and the barrel and hull poses are worked out afresh from this clock and the stored rest
 * poses. Live shells and explosion bursts are found by searching the engine, then matched against
 * what earlier frames recorded, so a shell gets one tracer and a blast at most one cloud. The
 * camera jolt comes last.
 */
#include "game/app/window/ShotEffects.h"

#include <algorithm>
#include <cmath>

#include "game/app/window/SceneParts.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/ParticleEmitter.h"

namespace app {
namespace {

constexpr float FlashSeconds = 0.25f;  // the flash's object stays this long (its particles less)
constexpr float DustReach = 2.5f;      // a blast this close above the ground raises dust
constexpr float CameraKickMetres = 0.35f;

// Light that glows (additive) and dies in a moment.
void Glow(af::ParticleEmitter& e, af::Rgba from, af::Rgba to) {
    e.color = from;
    e.endColor = to;
    e.additive = e.endAdditive = 1;
    e.gravity = {0, 0, 0};
    // Emission is left to Emit calls; a caller that wants a steady stream sets the rate after this
    // call, as FollowShells does.
    e.rate = 0;
}

// The object is already booked for destruction when its emitter is returned, so callers set it up
// at once and keep no pointer to it. `seconds` has to outlast the particles' lifetime for them to
// fade out fully.
af::ParticleEmitter* Effect(af::Engine& engine, const char* name, const af::Vec3& at, const af::Quat& facing,
                            af::ParticleKind kind, float seconds) {
    af::Object* o = engine.CreateObject(name);
    o->localPosition = at;
    o->localRotation = facing;
    auto* emitter = o->AddComponent<af::ParticleEmitter>(kind);
    engine.Destroy(o, seconds);
    return emitter;
}

} // namespace

// Has to see a tank while its barrel and hull are at rest, since Animate adds its offsets to the
// poses stored here. A missing barrel or hull leaves its handle empty, and that part is not
// animated.
void ShotEffects::Watch(TankController& tank) {
    Tank t;
    t.tank.Reset(&tank);
    af::GunController* gun = tank.Gun();
    if (gun && gun->MainGun())
        if (af::Object* barrel = gun->MainGun()->FindChild("Barrel")) {
            t.barrel.Reset(barrel);
            t.barrelRest = barrel->localPosition;
        }
    if (af::Object* hull = tank.GetObject().FindChild("Hull")) {
        t.hull.Reset(hull);
        t.hullRest = hull->localRotation;
    }
    // Starting from the present value keeps a tank met in mid-reload from counting as one that has
    // just fired.
    t.lastLoading = gun ? gun->loadingTime : 0;
    tanks.push_back(t);
}

void ShotEffects::Flash(const af::GunController& gun) {
    af::Engine& engine = GetEngine();
    const af::Object* outlet = gun.BarrelOutlet() ? gun.BarrelOutlet() : gun.MainGun();
    if (!outlet) return;
    // A fan of fire along the barrel and a round core at the muzzle.
    af::ParticleEmitter* fan = Effect(engine, "MuzzleFlash", outlet->Position(), outlet->Rotation(),
                                      af::ParticleKind::MuzzleSmoke, FlashSeconds);
    Glow(*fan, af::Rgba::Bytes(255, 236, 170, 255), af::Rgba::Bytes(255, 120, 30, 0));
    fan->lifetime = 0.09f;
    fan->size = 0.9f;
    fan->endSize = 0.35f;
    fan->speed = 22;
    fan->spreadDegrees = 11;
    fan->drag = 4;
    fan->Emit(18);
    af::ParticleEmitter* core = Effect(engine, "MuzzleFlash", outlet->Position(), outlet->Rotation(),
                                       af::ParticleKind::MuzzleSmoke, FlashSeconds);
    Glow(*core, af::Rgba::Bytes(255, 250, 220, 255), af::Rgba::Bytes(255, 170, 60, 0));
    core->lifetime = 0.06f;
    core->size = 1.8f;
    core->endSize = 0.8f;
    core->speed = 1;
    core->Emit(3);
}

void ShotEffects::Animate(Tank& t, float dt) {
    t.sinceShot += dt;
    // The barrel runs back at once and eases out again; the hull's nose lifts and settles.
    if (af::Object* barrel = t.barrel.Get()) {
        const float k = std::clamp(t.sinceShot / RecoilSeconds, 0.0f, 1.0f);
        // The square makes the return fast at first and slow at the end. The resting z is taken as
        // half the barrel's length: at 1.5 m the run back is 0.16 * 3 = 0.48 m at the shot and, at
        // 0.275 s with k = 0.5, a quarter of that, 0.12 m.
        const float back = (1 - k) * (1 - k) * RecoilShare * 2 * std::fabs(t.barrelRest.z);
        barrel->localPosition = t.barrelRest - af::Vec3::Forward() * back;
    }
    if (af::Object* hull = t.hull.Get()) {
        const float s = t.sinceShot / KickSeconds;
        // Zero at both ends, so the hull jumps neither at the shot nor when the kick is over;
        // halfway, at 0.2 s, it is 1.6 * 1 * 0.5 = 0.8 degrees.
        const float pitch = s < 1 ? KickDegrees * std::sin(s * 3.14159f) * (1 - s) : 0;
        hull->localRotation = t.hullRest * af::Quat::AngleAxis(-pitch, af::Vec3::Right());
    }
}

void ShotEffects::FollowShells() {
    af::Engine& engine = GetEngine();
    // Must come before the last loop, which uses both handles without a check.
    std::erase_if(shells, [](const Tracer& t) { return !t.shell || !t.emitter; });
    for (Projectile* p : engine.FindAll<Projectile>()) {
        if (p->HasExploded()) continue;
        af::Object& shell = p->GetObject();
        const bool known = std::any_of(shells.begin(), shells.end(), [&](const Tracer& t) { return t.shell.Get() == &shell; });
        if (known) continue;
        // A glowing streak drawn along the shell's way: short bright particles, stretched.
        af::Object* holder = engine.CreateObject("Tracer", &shell);
        auto* glow = holder->AddComponent<af::ParticleEmitter>(af::ParticleKind::MuzzleSmoke);
        Glow(*glow, af::Rgba::Bytes(255, 226, 150, 255), af::Rgba::Bytes(255, 150, 60, 0));
        glow->rate = 90;
        glow->lifetime = 0.1f;
        glow->lifetimeJitter = 0.1f;
        glow->size = 0.2f;
        glow->endSize = 0.14f;
        glow->speed = 40;
        glow->spreadDegrees = 0;
        glow->drag = 0;
        glow->stretch = 0.12f;
        shells.push_back({af::Handle<af::Object>(&shell), af::Handle<af::Object>(holder), shell.Position()});
        ++tracers;
    }
    for (Tracer& t : shells) {
        af::Object* shell = t.shell.Get();
        af::Object* holder = t.emitter.Get();
        // Along the way it is going, which the shell's own rotation does not follow.
        const af::Body* body = shell->GetComponent<af::Body>();
        // Only the direction is used, so the fallback's distance per frame need not be divided by
        // the time step.
        af::Vec3 velocity = body ? body->Velocity() : shell->Position() - t.last;
        if (velocity.Length() > 1e-3f) holder->SetRotation(af::Quat::LookRotation(velocity.Normalized()));
        t.last = shell->Position();
    }
}

void ShotEffects::RaiseDust() {
    af::Engine& engine = GetEngine();
    af::PhysicsWorld* world = engine.Service<af::PhysicsWorld>();
    std::unordered_set<const af::ParticleEmitter*> now;
    for (af::ParticleEmitter* blast : engine.FindAll<af::ParticleEmitter>()) {
        if (blast->Kind() != af::ParticleKind::ExplosionBurst) continue;
        now.insert(blast);
        // The blast is already in `now`, so it gets one chance: if it bursts in the air, on a body
        // or with no physics world, it is not tried again in later frames.
        if (seenBlasts.count(blast) || !world) continue;
        // On the ground (not on a hull or in the air): a cloud of the ground's dust.
        const af::Vec3 at = blast->GetObject().Position();
        // Starting half a metre up lets a burst lying on or slightly below the surface still find
        // it; the extra length keeps the reach below the blast at 2.5 m.
        const auto hit = world->Raycast(at + af::Vec3{0, 0.5f, 0}, {0, -1, 0}, DustReach + 0.5f);
        if (!hit || hit->body) continue;
        af::ParticleEmitter* dust = Effect(engine, "ImpactDust", hit->point, af::Quat::Identity(),
                                           af::ParticleKind::GroundSmoke, 3.2f);
        dust->rate = 0;
        dust->color = af::Rgba::Bytes(132, 112, 84, 210);
        dust->endColor = af::Rgba::Bytes(160, 146, 120, 0);
        dust->size = 1.4f;
        dust->endSize = 5.5f;
        dust->lifetime = 2.2f;
        dust->speed = 4.5f;
        dust->spreadDegrees = 55;
        dust->gravity = {0, -1.5f, 0};
        dust->spawnBox = {1.2f, 0.2f, 1.2f};
        dust->Emit(26);
        ++dustClouds;
    }
    // Replacing the set drops emitters that are gone; their old addresses are compared but not
    // dereferenced.
    seenBlasts = std::move(now);
}

void ShotEffects::OnAfterFrame() {
    af::Engine& engine = GetEngine();
    const SceneParts scene = PartsOf(engine);
    for (TankController* tank : scene.tanks)
        if (std::none_of(tanks.begin(), tanks.end(), [&](const Tank& t) { return t.tank.Get() == tank; })) Watch(*tank);
    const float dt = engine.time.deltaTime;
    for (Tank& t : tanks) {
        TankController* tank = t.tank.Get();
        af::GunController* gun = tank ? tank->Gun() : nullptr;
        if (!gun) continue;
        // The loading time starts again from nothing at every shot.
        if (gun->loadingTime < t.lastLoading && !tank->IsDestroy()) {
            t.sinceShot = 0;
            Flash(*gun);
            ++shots;
            if (tank == scene.player) cameraKick = 1;
        }
        // Stored for destroyed tanks too, so a drop passed over above is not taken for a shot
        // later.
        t.lastLoading = gun->loadingTime;
        Animate(t, dt);
    }
    FollowShells();
    RaiseDust();
    // The player's own shot jolts the view back a little (only the picture: the aim's line
    // starts where it did).
    if (cameraKick > 0 && scene.camera && scene.camera->Orbiting()) {
        af::Object& eye = scene.camera->GetObject();
        // The offset is not taken back later, so it relies on the follow camera placing the eye
        // anew in each frame. With the kick at 1 it is 0.35 m; at 0.5, after 0.125 s, it is 0.0875
        // m.
        eye.SetPosition(eye.Position() - eye.Forward() * (CameraKickMetres * cameraKick * cameraKick));
        cameraKick = std::max(0.0f, cameraKick - dt / 0.25f);
    }
}

} // namespace app
