/*
 * Finds the first thing a sight line or a shell meets. Both traces come down to straight segments:
 * the line is a single one with no radius, while the shell's flight is stepped and cut into
 * chords. For a segment, the physics world's ray gives the nearest solid collider, then the boxes
 * of the props that stop shells are tried for something nearer. The props are gathered once when a
 * trace begins, so a tracer serves that one call and is not kept.
 */
#include "game/app/window/ShotPath.h"

#include <algorithm>
#include <cmath>

#include "game/battle/DestroyableObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/GunController.h"

namespace app {
namespace {

// The physics step a shell moves by, and how many of them one traced segment spans: a chord of
// five steps strays from the stepped path by about a centimetre.
constexpr float StepSeconds = 0.02f;
constexpr int StepsPerSegment = 5;

// A breakable prop that stops shells, as the box of its trigger in its own frame.
struct PropBox {
    const af::Object* prop;
    af::Vec3 lo, hi;
};

std::vector<PropBox> StoppingProps(af::Engine& engine) {
    std::vector<PropBox> out;
    for (const DestroyableObject* prop : engine.FindAll<DestroyableObject>()) {
        if (prop->IsDestroyed() || !DestroyableObject::StopsShells(prop->objectType)) continue;
        const af::Object& o = prop->GetObject();
        if (!o.IsActive()) continue;
        if (const auto* box = o.GetComponent<af::BoxCollider>())
            out.push_back({&o, box->center - box->size * 0.5f, box->center + box->size * 0.5f});
    }
    return out;
}

class Tracer {
public:
    Tracer(af::Engine& engine, const af::Object* ignored)
        : world(engine.Service<af::PhysicsWorld>()), props(StoppingProps(engine)) {
        filter.ignore = ignored;  // solid colliders only; the props that stop shells apart
    }

    // The first thing that stops a shell on one straight segment. A ball of `radius` touches a
    // flat surface before its centre reaches it: by radius / cos(angle to the surface's normal).
    bool Segment(const af::Vec3& from, const af::Vec3& direction, float length, float radius, ShotHit& out,
                 float& travelled) const {
        // Shrinks to the nearest thing met so far, so a prop replaces a solid collider only when
        // it is strictly closer.
        float reach = length;
        af::Vec3 normal{0, 1, 0};
        af::Object* struck = nullptr;
        if (world)
            if (const auto hit = world->Raycast(from, direction, length, filter)) {
                reach = hit->distance;
                normal = hit->normal;
                struck = hit->body ? &hit->body->GetObject() : &hit->collider->GetObject();
            }
        for (const PropBox& p : props) {
            const float t = RayEntersBox(p.prop->InverseTransformPoint(from), p.prop->InverseTransformDirection(direction),
                                         reach, p.lo, p.hi);
            if (t < 0 || t >= reach) continue;
            reach = t;
            normal = -direction;  // a prop bursts the shell where it first touches it
            struck = const_cast<af::Object*>(p.prop);
        }
        if (!struck) {
            travelled += length;
            return false;
        }
        const af::Vec3 at = from + direction * reach;
        // The floor of 0.05 limits the step back to 20 radii on grazing shots, and the limit to
        // `reach` keeps the centre from falling behind the segment's start. For a radius of 0.1 m
        // striking at 60 degrees from the normal, facing is 0.5 and the centre stops 0.2 m short.
        const float facing = std::max(-af::Dot(direction, normal), 0.05f);
        const float back = std::min(radius / facing, reach);
        out.centre = at - direction * back;
        out.point = radius > 0 ? out.centre - normal * radius : at;
        out.hit = true;
        out.distance = travelled + reach - back;
        out.struck = struck;
        return true;
    }

private:
    af::PhysicsWorld* world;
    af::QueryFilter filter;
    std::vector<PropBox> props;
};

} // namespace

float RayEntersBox(const af::Vec3& origin, const af::Vec3& direction, float length, const af::Vec3& lo,
                   const af::Vec3& hi) {
    // Narrows down the stretch of the ray that lies between all three pairs of faces; starting at
    // 0 is what makes an origin inside the box return 0. Along one axis, from -3 going +1 into
    // -1..1, the stretch is 2..4 and the result 2; with a length of 1.5, `far` is 1.5 and it is a
    // miss.
    float near = 0, far = length;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces has no distance to them to divide out; it misses unless it
        // starts between them.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < a[i] || o[i] > b[i]) return -1;
            continue;
        }
        float t0 = (a[i] - o[i]) / d[i], t1 = (b[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return -1;
    }
    return near;
}

ShotHit TraceLine(af::Engine& engine, const af::Vec3& origin, const af::Vec3& direction, float length,
                  const af::Object* ignored) {
    ShotHit out;
    float travelled = 0;
    const Tracer tracer(engine, ignored);
    // Written as a negation so that NaN is turned away along with zero and negative lengths,
    // before any trace.
    if (!(length > 0) || tracer.Segment(origin, direction, length, 0, out, travelled)) return out;
    out.point = out.centre = origin + direction * length;
    out.distance = length;
    return out;
}

ShotHit TraceShell(af::Engine& engine, const af::GunController& gun, float speed, float radius, float seconds,
                   const af::Vec3& gravity, const af::Object* ignored) {
    ShotHit out;
    const af::Object* outlet = gun.BarrelOutlet() ? gun.BarrelOutlet() : gun.MainGun();
    if (!outlet) return out;
    const Tracer tracer(engine, ignored);
    af::Vec3 position = outlet->Position();
    af::Vec3 velocity = outlet->Forward() * speed;
    out.point = out.centre = position;
    float travelled = 0;
    // Rounds up, so 0.05 s gives 3 steps; a negative time gives none and leaves the result at the
    // muzzle.
    const int steps = std::clamp(static_cast<int>(std::ceil(seconds / StepSeconds)), 0, 100000);
    for (int done = 0; done < steps;) {
        const int n = std::min(StepsPerSegment, steps - done);
        af::Vec3 next = position;
        for (int i = 0; i < n; ++i) {
            // Velocity has to change before position to match the physics step: from rest with
            // gravity -10, the first step already falls 0.2 * 0.02 = 0.004 m, where the other
            // order would not move at all.
            velocity = velocity + gravity * StepSeconds;
            next = next + velocity * StepSeconds;
        }
        done += n;
        const af::Vec3 chord = next - position;
        const float length = chord.Length();
        // Leaving out tiny chords avoids dividing by a length near zero.
        if (length > 1e-4f && tracer.Segment(position, chord / length, length, radius, out, travelled)) return out;
        position = next;
        out.point = out.centre = position;
    }
    out.distance = travelled;
    return out;
}

} // namespace app
