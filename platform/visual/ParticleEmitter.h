#pragma once
// Smoke, fire, rain and debris. The game picks a preset, may tune the numbers, and calls Emit(n)
// for bursts; the weather sets `intensity`. Particles are looks only: the renderer steps them
// and no game rule reads them, so a headless battle never simulates a single one.
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/visual/Rgba.h"

namespace af {

enum class ParticleKind {
    ExplosionBurst,  // fireball turning into a dark puff, emitted once when enabled
    MuzzleSmoke,     // a short grey burst along the emitter's forward
    GroundSmoke,     // low dust kicked up by shells and tracks
    WreckSmoke,      // a tall black column from a burning wreck
    Rain,            // streaks falling in a box around the emitter (put it on the camera)
    ShellTrail,      // a thin fading line behind a flying shell
    WoodSplinters,   // brown chips flung out and falling
};

struct Particle {
    Vec3 position;  // world space, or emitter space when the emitter is not world-space
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float sizeScale = 1;  // per-particle variation
};

class ParticleEmitter : public Component {
public:
    explicit ParticleEmitter(ParticleKind kind = ParticleKind::GroundSmoke);
    void ApplyPreset(ParticleKind kind);
    ParticleKind Kind() const { return kind; }

    float rate = 10;          // particles per second at intensity 1
    int burstOnEnable = 0;    // emitted once, the first time the emitter is enabled
    float lifetime = 2;       // seconds, varied by +-`lifetimeJitter`
    float lifetimeJitter = 0.25f;
    float size = 1;           // metres at birth
    float endSize = 2;        // metres at death
    Rgba color{1, 1, 1, 1};   // at birth
    Rgba endColor{1, 1, 1, 0};
    float additive = 0;       // 1 glows (fire), 0 covers (smoke); blended over the life
    float endAdditive = 0;
    float speed = 1;          // m/s along the emitter's up, or forward for muzzle smoke
    float spreadDegrees = 30; // cone around that direction
    Vec3 gravity{0, 0, 0};    // m/s^2
    float drag = 0.5f;        // 1/s
    float stretch = 0;        // seconds of velocity a particle is drawn long (rain streaks)
    Vec3 spawnBox{0, 0, 0};   // spawn anywhere in this box around the emitter (metres)
    int maxParticles = 500;
    float intensity = 1;      // scales the rate; the weather sets it for rain
    bool worldSpace = true;   // false: particles follow the emitter as it moves
    bool emitting = true;     // false stops the steady rate; bursts still come out

    void Emit(int count);
    int PendingBurst() const { return pendingBurst; }

    // The renderer's part: advances the particles by `dt` seconds with the emitter at `position`
    // facing `rotation`. Returns the number alive.
    size_t Step(float dt, const Vec3& position, const Quat& rotation);
    const std::vector<Particle>& Particles() const { return particles; }
    void Clear() { particles.clear(); }

protected:
    void OnEnable() override;

private:
    void Spawn(const Vec3& position, const Quat& rotation);

    ParticleKind kind;
    std::vector<Particle> particles;
    int pendingBurst = 0;
    float rateCarry = 0;  // fractional particle owed from the previous step
    bool burstDone = false;
    // Its own generator: looks must never consume the engine's draws, or a battle seen in a
    // window would play out differently from the same seed headless.
    Random random;
};

} // namespace af
