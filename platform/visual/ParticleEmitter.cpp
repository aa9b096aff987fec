/*
 * Simulates an emitter's particles on the CPU: a preset fills the public numbers, bursts are
 * queued, and Step moves the living, drops the expired and then spawns new ones. Emit and OnEnable
 * merely raise the pending count, so nothing appears until the next Step. Steady rate and bursts
 * share one cap, maxParticles. Sizes, colours, additive and stretch are set here but play no part
 * in the motion.
 */
#include "platform/visual/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

namespace af {

// The seed depends on the kind alone, so emitters of the same kind start from the same seed.
ParticleEmitter::ParticleEmitter(ParticleKind k) : kind(k), random(0x51ed2705u + static_cast<unsigned>(k)) {
    ApplyPreset(k);
}

// Resets every tunable number except intensity, so tuning has to come after this call. Living
// particles, the queued burst and burstDone stay as they are.
void ParticleEmitter::ApplyPreset(ParticleKind k) {
    kind = k;
    // Shared defaults first, so each preset lists only what makes it what it is.
    rate = 10; burstOnEnable = 0; lifetime = 2; lifetimeJitter = 0.25f; size = 1; endSize = 2;
    color = {1, 1, 1, 1}; endColor = {1, 1, 1, 0}; additive = 0; endAdditive = 0; speed = 1;
    spreadDegrees = 30; gravity = {0, 0, 0}; drag = 0.5f; stretch = 0; spawnBox = {0, 0, 0};
    maxParticles = 500; worldSpace = true; emitting = true;
    switch (k) {
    case ParticleKind::ExplosionBurst:
        rate = 0; burstOnEnable = 60; lifetime = 1.6f; lifetimeJitter = 0.5f; size = 1.6f; endSize = 5;
        color = Rgba::Bytes(255, 196, 90); endColor = Rgba::Bytes(40, 36, 32, 0);
        additive = 1; endAdditive = 0; speed = 9; spreadDegrees = 80; gravity = {0, 2.5f, 0}; drag = 2.5f;
        spawnBox = {1, 0.5f, 1};
        break;
    case ParticleKind::MuzzleSmoke:
        rate = 0; lifetime = 1.4f; size = 0.5f; endSize = 2.5f;
        color = Rgba::Bytes(210, 205, 195, 200); endColor = Rgba::Bytes(180, 178, 170, 0);
        speed = 6; spreadDegrees = 15; gravity = {0, 0.6f, 0}; drag = 3;
        break;
    case ParticleKind::GroundSmoke:
        rate = 8; lifetime = 2.5f; size = 1; endSize = 3.5f;
        color = Rgba::Bytes(150, 132, 104, 150); endColor = Rgba::Bytes(170, 156, 130, 0);
        speed = 1.5f; spreadDegrees = 60; gravity = {0, 0.3f, 0}; drag = 1; spawnBox = {1.5f, 0.2f, 1.5f};
        break;
    case ParticleKind::WreckSmoke:
        rate = 14; lifetime = 6; size = 1.2f; endSize = 6;
        color = Rgba::Bytes(36, 32, 30, 220); endColor = Rgba::Bytes(70, 68, 66, 0);
        speed = 3; spreadDegrees = 12; gravity = {0.4f, 0.5f, 0}; drag = 0.3f; spawnBox = {0.8f, 0.2f, 0.8f};
        break;
    // Speed, gravity and drag are zero because Spawn gives rain a fixed velocity, which drag would
    // slow. At intensity 1 about 2500 * 1.1 = 2750 drops are alive, over the shared cap of 500,
    // hence the larger one.
    case ParticleKind::Rain:
        rate = 2500; lifetime = 1.1f; lifetimeJitter = 0.1f; size = 0.025f; endSize = 0.025f;
        color = Rgba::Bytes(190, 200, 215, 150); endColor = Rgba::Bytes(190, 200, 215, 150);
        speed = 0; spreadDegrees = 0; gravity = {0, 0, 0}; drag = 0; stretch = 0.035f;
        spawnBox = {50, 24, 50}; maxParticles = 5000;
        break;
    case ParticleKind::ShellTrail:
        rate = 120; lifetime = 0.6f; size = 0.15f; endSize = 0.5f;
        color = Rgba::Bytes(235, 230, 220, 160); endColor = Rgba::Bytes(200, 200, 200, 0);
        speed = 0.2f; spreadDegrees = 180; drag = 2;
        break;
    case ParticleKind::WoodSplinters:
        rate = 0; burstOnEnable = 30; lifetime = 1.5f; size = 0.18f; endSize = 0.12f;
        color = Rgba::Bytes(150, 104, 62); endColor = Rgba::Bytes(120, 84, 50, 0);
        speed = 7; spreadDegrees = 70; gravity = {0, -9.81f, 0}; drag = 0.4f; stretch = 0.02f;
        break;
    }
}

void ParticleEmitter::Emit(int count) {
    if (count > 0) pendingBurst = std::min(pendingBurst + count, std::max(maxParticles, 0));
}

void ParticleEmitter::OnEnable() {
    if (!burstDone && burstOnEnable > 0) Emit(burstOnEnable);
    // Set even when there was no burst, so raising burstOnEnable after the first enable has no
    // effect.
    burstDone = true;
}

void ParticleEmitter::Spawn(const Vec3& position, const Quat& rotation) {
    Particle p;
    Vec3 offset{random.Range(-0.5f, 0.5f) * spawnBox.x, random.Range(-0.5f, 0.5f) * spawnBox.y,
                random.Range(-0.5f, 0.5f) * spawnBox.z};
    // A direction inside a cone around the emitter's main axis, uniform over the cap.
    float spread = Clamp(spreadDegrees, 0, 180) * DegToRad;
    // Drawing the cosine evenly spreads directions evenly by area, where even angles would crowd
    // the axis. With 60 degrees and a draw of 0.5 it is 1 - 0.5 * 0.5 = 0.75, about 41 degrees.
    float cosTheta = 1 - random.Value() * (1 - std::cos(spread));
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    float phi = random.Range(0.0f, 2 * Pi);
    Vec3 local = kind == ParticleKind::MuzzleSmoke || kind == ParticleKind::ShellTrail
                     ? Vec3{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta}
                     : Vec3{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
    float v = speed * random.Range(0.6f, 1.0f);
    if (worldSpace) {
        // Rain falls straight whatever the camera it rides on is doing.
        Quat spawnRotation = kind == ParticleKind::Rain ? Quat::Identity() : rotation;
        p.position = position + spawnRotation * offset;
        p.velocity = rotation * local * v;
    } else {
        p.position = offset;
        p.velocity = local * v;
    }
    if (kind == ParticleKind::Rain) p.velocity = {1.5f, -18, 0.5f};
    // The floor keeps a lifetime positive even when the jitter exceeds 1.
    p.lifetime = std::max(0.05f, lifetime * (1 + random.Range(-lifetimeJitter, lifetimeJitter)));
    p.sizeScale = random.Range(0.75f, 1.25f);
    particles.push_back(p);
}

size_t ParticleEmitter::Step(float dt, const Vec3& position, const Quat& rotation) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    dt = std::min(dt, 0.25f);  // a stalled frame should not throw particles across the map
    // Exponential decay makes drag independent of the frame rate: two half steps damp as much as
    // one whole step.
    float damping = std::exp(-std::max(drag, 0.0f) * dt);
    for (auto& p : particles) {
        p.age += dt;
        p.velocity = p.velocity * damping + gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before spawning, so their places under the cap are free for this step's
    // newcomers.
    particles.erase(std::remove_if(particles.begin(), particles.end(),
                                   [](const Particle& p) { return p.age >= p.lifetime; }),
                    particles.end());

    size_t cap = static_cast<size_t>(std::max(maxParticles, 0));
    float owed = emitting && std::isfinite(rate) && std::isfinite(intensity)
                     ? std::max(rate, 0.0f) * std::max(intensity, 0.0f) * dt + rateCarry
                     : 0.0f;
    // Limiting to the cap before the cast keeps a huge rate within the range of int.
    int steady = static_cast<int>(std::min(owed, static_cast<float>(cap)));
    // At rate 10 and 0.016 s a step owes 0.16, so the seventh reaches 1.12, spawns one and carries
    // 0.12.
    rateCarry = owed - static_cast<float>(steady);
    int total = steady + pendingBurst;
    // Cleared whether or not the burst fits; what the cap refuses is lost, not postponed.
    pendingBurst = 0;
    for (int i = 0; i < total && particles.size() < cap; ++i) Spawn(position, rotation);
    // A full emitter forgets its fraction, so no backlog builds up while there is no room.
    if (particles.size() >= cap) rateCarry = 0;
    return particles.size();
}

} // namespace af
