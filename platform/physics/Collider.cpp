/*
 * Ties a collider's life cycle to the physics world and gives the shape classes their size checks.
 * Creation registers it, destruction unregisters it, and enabling or disabling only sets flags
 * that the world acts on later. The size checks return a usable value and report through WarnOnce,
 * so a bad field does not stop the shape from being built.
 */
#include "Collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PhysicsInternal.h"
#include "PhysicsWorld.h"
#include "WorldImpl.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {

Collider::Collider() : state(std::make_unique<ColliderState>()) {}

Collider::~Collider() {
    if (world) world->impl->Unregister(*this);
}

void Collider::OnCreate() {
    if (!world) world = GetEngine().Service<PhysicsWorld>();
    if (world) world->impl->Register(*this);
}

void Collider::OnEnable() {
    if (!world) OnCreate();
    state->recheck = true;
    if (world) world->impl->structureDirty = true;
}

void Collider::OnDisable() {
    state->recheck = true;
    if (world) world->impl->structureDirty = true;
}

void Collider::OnDestroyed() {
    if (world) world->impl->Unregister(*this);
}

Body* Collider::AttachedBody() const {
    // Once placed, the world's own record answers; before that the parents are searched, starting
    // with the collider's own object.
    if (state->placed) return state->body;
    for (const Object* o = &GetObject(); o; o = o->Parent())
        if (auto* b = o->GetComponent<Body>()) return b;
    return nullptr;
}

PhysicsWorld* Collider::World() const { return world; }

namespace {
float FixSize(float value) {
    // NaN fails this comparison and becomes the minimum. -2 becomes 2, while 0 becomes 0.001.
    if (value >= Collider::MinimumSize) return value;
    return std::isfinite(value) ? std::max(std::fabs(value), Collider::MinimumSize) : Collider::MinimumSize;
}
std::string Text(const Vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
} // namespace

void Collider::WarnOnce(const std::string& line) const {
    // A bad field is found again at each Describe, so repeating the same text would flood the log.
    // Only the last line is remembered.
    if (line == state->lastWarning) return;
    Log::Warning(line);
    state->lastWarning = line;
}

float Collider::CheckedSize(float value, const char* what) const {
    float fixed = FixSize(value);
    if (fixed != value || std::isnan(value))
        WarnOnce("collider on '" + GetObject().Name() + "': " + what + " " + std::to_string(value) +
                 " is not a usable size; using " + std::to_string(fixed));
    return fixed;
}

Vec3 Collider::CheckedSize(const Vec3& value, const char* what) const {
    Vec3 fixed{FixSize(value.x), FixSize(value.y), FixSize(value.z)};
    if (!(fixed == value))
        WarnOnce("collider on '" + GetObject().Name() + "': " + what + " " + Text(value) +
                 " is not a usable size; using " + Text(fixed));
    return fixed;
}

} // namespace af
