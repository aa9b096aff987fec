#pragma once
// What a shot looks like in a window: a flash at the muzzle, the barrel running back and out
// again, the hull rocking on its tracks, a bright tracer along the shell's flight, and a cloud of
// dust where a shell bursts on the ground; with the player's own shot the view jolts too. All of
// it is looks: the barrel and the hull are the tanks' meshes (their colliders, the barrel's
// outlet and the physics stay where they are), and the particles keep their own generators.
//
// A component of the battle scene's window dressing, after each frame's camera: a tank fired in
// that frame when its gun's loading time started again.
#include <map>
#include <unordered_set>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {
class GunController;
class Object;
class ParticleEmitter;
}

class Projectile;
class TankController;

namespace app {

class ShotEffects : public af::Component {
public:
    static constexpr float RecoilSeconds = 0.55f;
    static constexpr float RecoilShare = 0.16f;  // of the barrel's length it runs back
    static constexpr float KickDegrees = 1.6f;   // the hull's nose lifts this far
    static constexpr float KickSeconds = 0.4f;

    // Shots seen so far, tracers made and dust clouds raised (for tests).
    int Shots() const { return shots; }
    int Tracers() const { return tracers; }
    int DustClouds() const { return dustClouds; }

protected:
    void OnAfterFrame() override;

private:
    struct Tank {
        af::Handle<TankController> tank;
        af::Handle<af::Object> barrel;
        af::Handle<af::Object> hull;
        af::Vec3 barrelRest;
        af::Quat hullRest;
        float lastLoading = 0;
        float sinceShot = 100;
    };
    struct Tracer {
        af::Handle<af::Object> shell;
        af::Handle<af::Object> emitter;
        af::Vec3 last;
    };

    void Watch(TankController& tank);
    void Flash(const af::GunController& gun);
    void Animate(Tank& t, float dt);
    void FollowShells();
    void RaiseDust();

    std::vector<Tank> tanks;
    std::vector<Tracer> shells;
    std::unordered_set<const af::ParticleEmitter*> seenBlasts;
    float cameraKick = 0;
    int shots = 0, tracers = 0, dustClouds = 0;
};

} // namespace app
