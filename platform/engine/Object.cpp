/*
 * Keeps a tree of objects: activity flows down from parent to child, while world transforms are
 * worked out on demand by walking up the parents. Changing an object's own flag or its parent ends
 * in UpdateActiveInHierarchy, which notifies the components and then recurses into the children.
 * Attached components are owned here and registered with the engine.
 */
#include "Object.h"

#include <algorithm>

#include "Engine.h"
#include "Log.h"

namespace af {

Object::Object(Engine& e, std::string n, std::uint64_t i) : engine(e), name(std::move(n)), id(i) {}

Object::~Object() = default;

void Object::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

void Object::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf;
    // An unchanged result ends the walk, since the subtree depends only on this value: when a
    // parent is switched off, a child already off by its own flag is skipped.
    if (now == activeInHierarchy) return;
    activeInHierarchy = now;
    // Index loops: a hook may add components to this object.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->destroyRequested) continue;
        if (now && c->enabled && !c->enableNotified) {
            c->enableNotified = true;
            c->OnEnable();
        } else if (!now) {
            // Routines stop even for a component that is not enabled, and before OnDisable runs;
            // enableNotified lets OnDisable follow only an earlier OnEnable.
            engine.StopRoutinesOf(*c);
            if (c->enableNotified) {
                c->enableNotified = false;
                c->OnDisable();
            }
        }
    }
    for (size_t i = 0; i < children.size(); ++i) children[i]->UpdateActiveInHierarchy(now);
}

void Object::Attach(std::unique_ptr<Component> owned) {
    Component* c = owned.get();
    c->owner = this;
    components.push_back(std::move(owned));
    engine.Register(c);
    c->created = true;
    c->OnCreate();
    // Tested only after OnCreate, which may have disabled the component, or switched the object on
    // and so already triggered OnEnable.
    if (activeInHierarchy && c->enabled && !c->destroyRequested && !c->enableNotified) {
        c->enableNotified = true;
        c->OnEnable();
    }
}

Object* Object::Root() {
    Object* o = this;
    while (o->parent) o = o->parent;
    return o;
}

bool Object::IsChildOf(const Object* ancestor) const {
    for (const Object* o = this; o; o = o->parent)
        if (o == ancestor) return true;
    return false;
}

void Object::SetParent(Object* newParent, bool keepWorld) {
    if (newParent == parent) return;
    // IsChildOf counts the object itself, so self-parenting is refused too; a cycle would make the
    // parent walks endless.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("cannot make '" + name + "' a child of its own descendant '" + newParent->name + "'");
        return;
    }
    // The world pose must be read before the parent changes, because it is derived through the
    // parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent = newParent;
    if (parent) parent->children.push_back(this);
    if (keepWorld) {
        SetPositionAndRotation(worldPos, worldRot);
        Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        // A world scale of 6 under a parent scale of 2 gives a local 3; a zero parent axis keeps
        // the world value.
        localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

int Object::SiblingIndex() const {
    if (!parent) return 0;
    auto& s = parent->children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Object::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& s = parent->children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so size is the last valid slot: with three siblings, 1 << 30
    // becomes 2.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Object* Object::FindChild(std::string_view childName) const {
    for (Object* c : children)
        if (c->name == childName) return c;
    return nullptr;
}

Vec3 Object::LossyScale() const {
    return parent ? Scale(parent->LossyScale(), localScale) : localScale;
}

void Object::SetPosition(const Vec3& world) {
    localPosition = parent ? parent->InverseTransformPoint(world) : world;
}

void Object::SetRotation(const Quat& world) {
    localRotation = parent ? (parent->Rotation().Inverse() * world).Normalized() : world;
}

void Object::SetPositionAndRotation(const Vec3& world, const Quat& rotation) {
    SetPosition(world);
    SetRotation(rotation);
}

Vec3 Object::TransformPoint(const Vec3& local) const {
    return Position() + Rotation() * Scale(LossyScale(), local);
}

Vec3 Object::InverseTransformPoint(const Vec3& world) const {
    // Undoes TransformPoint in reverse order: translation, rotation, then scale. An axis scaled to
    // zero yields 0.
    Vec3 v = Rotation().Inverse() * (world - Position());
    Vec3 s = LossyScale();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

void Object::LookAt(const Vec3& worldTarget, const Vec3& up) {
    Vec3 dir = worldTarget - Position();
    if (dir.SquaredLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, up));
}

void Object::Rotate(const Vec3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes; normalizing keeps rounding
    // errors from building up.
    localRotation = (localRotation * Quat::Euler(eulerDegrees)).Normalized();
}

} // namespace af
