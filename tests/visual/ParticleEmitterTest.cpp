/*
 * Drives a ParticleEmitter by hand, without engine frames or drawing: a test sets its fields,
 * calls Step with a time, a position and a rotation, and reads Particles. Emit only queues a
 * burst, and the particles appear in the next Step. That is why several tests step by zero
 * seconds, which shows the particles just as they are born.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/visual/ParticleEmitter.h"

namespace {

using af::ParticleEmitter;
using af::ParticleKind;
using af::Quat;
using af::Vec3;

ParticleEmitter* Make(af::Engine& engine, ParticleKind kind) {
    return engine.CreateObject("fx")->AddComponent<ParticleEmitter>(kind);
}

TEST(ParticleEmitter, RateIsScaledByIntensity) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::GroundSmoke);
    e->rate = 100;
    // Longer than the 2 s simulated here, so no particle dies and the size is the total emitted:
    // 20 steps at 100 × 0.5 × 0.05 = 2.5 each make 50.
    e->lifetime = 10;
    e->lifetimeJitter = 0;
    e->intensity = 0.5f;
    for (int i = 0; i < 20; ++i) e->Step(0.05f, {}, Quat::Identity());
    EXPECT_EQ(e->Particles().size(), 50u);  // fractions carry over, so none are lost

    e->intensity = 0;
    for (int i = 0; i < 20; ++i) e->Step(0.05f, {}, Quat::Identity());
    EXPECT_EQ(e->Particles().size(), 50u);
}

TEST(ParticleEmitter, ParticlesDieAtTheEndOfTheirLife) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::ShellTrail);
    e->lifetime = 0.5f;
    e->lifetimeJitter = 0;
    // Stops the steady emission, so that only the burst of 10 is counted.
    e->emitting = false;
    e->Emit(10);
    e->Step(0.01f, {}, Quat::Identity());  // born at the end of this step
    EXPECT_EQ(e->Particles().size(), 10u);
    // Nine steps bring the age to 0.45 s, just short of the life of 0.5 s; the step of 0.1 s after
    // them goes past it.
    for (int i = 0; i < 9; ++i) e->Step(0.05f, {}, Quat::Identity());
    EXPECT_EQ(e->Particles().size(), 10u);
    e->Step(0.1f, {}, Quat::Identity());
    EXPECT_EQ(e->Particles().size(), 0u);
}

TEST(ParticleEmitter, BurstsHonourTheCapAndStartWhereTheEmitterIs) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::WoodSplinters);
    e->Clear();
    e->maxParticles = 25;
    e->Emit(1000);
    e->Step(0.0f, {10, 2, -3}, Quat::Identity());
    // What a burst asks for beyond the cap is dropped: 1000 requested, 25 made.
    ASSERT_EQ(e->Particles().size(), 25u);
    for (const auto& p : e->Particles()) EXPECT_LT(af::Distance(p.position, {10, 2, -3}), 0.01f);
}

TEST(ParticleEmitter, AnExplosionBurstsOnceWhenEnabled) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::ExplosionBurst);
    EXPECT_EQ(e->PendingBurst(), e->burstOnEnable);
    e->Step(0.02f, {}, Quat::Identity());
    size_t first = e->Particles().size();
    EXPECT_EQ(first, static_cast<size_t>(e->burstOnEnable));
    // The burst belongs to the first enabling only, so switching the object off and on must leave
    // nothing pending.
    e->GetObject().SetActive(false);
    e->GetObject().SetActive(true);
    EXPECT_EQ(e->PendingBurst(), 0);  // re-enabling does not explode again
}

TEST(ParticleEmitter, MuzzleSmokeLeavesAlongTheEmitterForward) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::MuzzleSmoke);
    // With no spread the velocity follows the forward direction exactly, which allows the tight
    // limit on z.
    e->spreadDegrees = 0;
    e->Emit(5);
    Quat right = Quat::Euler(0, 90, 0);  // forward becomes +X
    e->Step(0.0f, {}, right);
    for (const auto& p : e->Particles()) {
        EXPECT_GT(p.velocity.x, 0.5f);
        EXPECT_NEAR(p.velocity.z, 0, 1e-4f);
    }
}

TEST(ParticleEmitter, LocalParticlesAreKeptInEmitterSpace) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::GroundSmoke);
    e->worldSpace = false;
    // An empty box puts every birth at the emitter's origin. In world space the particles would
    // then lie some 707 m out, in emitter space at zero.
    e->spawnBox = {};
    e->Emit(3);
    e->Step(0.0f, {500, 0, 500}, Quat::Identity());
    for (const auto& p : e->Particles()) EXPECT_LT(p.position.Length(), 0.01f);
}

TEST(ParticleEmitter, BadTimeStepsDoNotMoveAnything) {
    af::Engine engine;
    auto* e = Make(engine, ParticleKind::GroundSmoke);
    e->Emit(4);
    e->Step(0.0f, {}, Quat::Identity());
    auto before = e->Particles();
    // New particles would change the count and hide what the two bad steps do.
    e->emitting = false;
    e->Step(std::numeric_limits<float>::quiet_NaN(), {}, Quat::Identity());
    e->Step(-1.0f, {}, Quat::Identity());
    ASSERT_EQ(e->Particles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(e->Particles()[i].position, before[i].position);
}

TEST(ParticleEmitter, LooksDoNotDrawFromTheEnginesRandomGenerator) {
    // A windowed battle must play out like the same seed headless, so particles may not take
    // numbers from the game's generator.
    af::Engine a, b;
    auto* e = Make(a, ParticleKind::Rain);
    for (int i = 0; i < 10; ++i) e->Step(0.02f, {}, Quat::Identity());
    // Without particles the comparison below would hold trivially.
    ASSERT_GT(e->Particles().size(), 0u);
    // Two fresh engines give the same sequence, so a single number drawn by the emitter would set
    // them apart.
    EXPECT_EQ(a.random.NextU32(), b.random.NextU32());
}

} // namespace
