#include "game/app/window/ShotPath.h"

#include <algorithm>
#include <cmath>

#include "game/battle/DestroyableObject.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/GunController.h"

namespace app {
namespace {

// Things passed through per segment (the own tank's parts, fences, other triggers).
constexpr int MaxPassedPerSegment = 12;
// The physics step a shell moves by, and how many of them one traced segment spans: a chord of
// five steps strays from the stepped path by about a centimetre.
constexpr float StepSeconds = 0.02f;
constexpr int StepsPerSegment = 5;

bool Stops(const af::Collider& collider, const af::Object* ignored) {
    const af::Object& o = collider.GetObject();
    if (ignored && (&o == ignored || o.IsChildOf(ignored))) return false;
    if (!collider.isTrigger) return true;
    const auto* prop = o.GetComponentInParent<DestroyableObject>();
    return prop && !prop->IsDestroyed() && DestroyableObject::StopsShells(prop->objectType);
}

// The first thing that stops a shell on one straight segment. A ball of `radius` touches a flat
// surface before its centre reaches it: by radius / cos(angle to the surface's normal).
bool Segment(af::PhysicsWorld& world, af::Vec3 from, const af::Vec3& direction, float length, float radius,
             const af::Object* ignored, ShotHit& out, float& travelled) {
    const af::Vec3 start = from;
    af::QueryFilter filter;
    filter.hitTriggers = true;
    float left = length;
    for (int i = 0; i < MaxPassedPerSegment && left > 0; ++i) {
        const auto hit = world.Raycast(from, direction, left, filter);
        if (!hit || !hit->collider) break;
        const float step = hit->distance;
        if (Stops(*hit->collider, ignored)) {
            const float facing = std::max(-af::Dot(direction, hit->normal), 0.05f);
            const float along = af::Dot(hit->point - start, direction);
            const float back = std::min(radius / facing, std::max(along, 0.0f));
            out.centre = hit->point - direction * back;
            out.point = radius > 0 ? out.centre - hit->normal * radius : hit->point;
            out.hit = true;
            out.distance = travelled + along - back;
            out.struck = hit->body ? &hit->body->GetObject() : &hit->collider->GetObject();
            return true;
        }
        const float past = step + 0.01f;
        from = from + direction * past;
        left -= past;
    }
    travelled += length;
    return false;
}

} // namespace

ShotHit TraceLine(af::PhysicsWorld& world, const af::Vec3& origin, const af::Vec3& direction, float length,
                  const af::Object* ignored) {
    ShotHit out;
    float travelled = 0;
    if (!(length > 0) || Segment(world, origin, direction, length, 0, ignored, out, travelled)) return out;
    out.point = out.centre = origin + direction * length;
    out.distance = length;
    return out;
}

ShotHit TraceShell(af::PhysicsWorld& world, const af::GunController& gun, float speed, float radius, float seconds,
                   const af::Vec3& gravity, const af::Object* ignored) {
    ShotHit out;
    const af::Object* outlet = gun.BarrelOutlet() ? gun.BarrelOutlet() : gun.MainGun();
    if (!outlet) return out;
    af::Vec3 position = outlet->Position();
    af::Vec3 velocity = outlet->Forward() * speed;
    out.point = out.centre = position;
    float travelled = 0;
    const int steps = std::clamp(static_cast<int>(std::ceil(seconds / StepSeconds)), 0, 100000);
    for (int done = 0; done < steps;) {
        const int n = std::min(StepsPerSegment, steps - done);
        af::Vec3 next = position;
        for (int i = 0; i < n; ++i) {
            velocity = velocity + gravity * StepSeconds;
            next = next + velocity * StepSeconds;
        }
        done += n;
        const af::Vec3 chord = next - position;
        const float length = chord.Length();
        if (length > 1e-4f && Segment(world, position, chord / length, length, radius, ignored, out, travelled)) return out;
        position = next;
        out.point = out.centre = position;
    }
    out.distance = travelled;
    return out;
}

} // namespace app
