// Components → Bullet: registration, placing colliders (static object, trigger object or child
// of a body's compound), rebuilding bodies, and the poses handed to Bullet before a step.
#include <algorithm>
#include <cmath>
#include <string>

#include "WorldImpl.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {
namespace {

constexpr int MaskAll = GroupDynamic | GroupStatic | GroupKinematic | GroupBodyTrigger | GroupStaticTrigger | GroupQuery;

bool Gone(const Object& o) {
    for (const Object* p = &o; p; p = p->Parent())
        if (p->IsDestroyed()) return true;
    return false;
}

// Bullet multiplies the velocity by (1 − d)^dt each step; we want 1 / (1 + drag × dt).
float BulletDamping(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

bool IsIdentity(const btTransform& t) {
    btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1.0f) < 1e-7f;
}

std::string Who(const Collider& c) { return "collider on '" + c.GetObject().Name() + "'"; }

// Inertia of the compound about its centre of mass: each child's own inertia, turned into the
// body's axes and moved by the parallel-axis rule, with the mass shared by volume. Bullet takes
// a diagonal tensor, so the products of inertia are dropped.
btVector3 CompoundInertia(btCompoundShape& compound, const std::vector<float>& volumes, float mass) {
    float total = 0;
    for (float v : volumes) total += v;
    btVector3 inertia(0, 0, 0);
    if (compound.getNumChildShapes() == 0) return inertia;
    if (total <= 0) {
        compound.calculateLocalInertia(mass, inertia);
        return inertia;
    }
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        float m = mass * volumes[static_cast<size_t>(i)] / total;
        btVector3 local(0, 0, 0);
        compound.getChildShape(i)->calculateLocalInertia(m, local);
        const btTransform& t = compound.getChildTransform(i);
        btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        btMatrix3x3 turned = t.getBasis() * diag * t.getBasis().transpose();
        const btVector3& d = t.getOrigin();
        float d2 = d.length2();
        btMatrix3x3 shift(m * (d2 - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),
                          -m * d.y() * d.x(), m * (d2 - d.y() * d.y()), -m * d.y() * d.z(),
                          -m * d.z() * d.x(), -m * d.z() * d.y(), m * (d2 - d.z() * d.z()));
        sum = sum + turned + shift;
    }
    return {sum[0][0], sum[1][1], sum[2][2]};
}

} // namespace

btCollisionShape& EmptyShape() {
    static btEmptyShape shape;
    return shape;
}

bool Simulated(const Component& c) {
    return c.IsActiveAndEnabled() && !c.IsDestroyed() && !Gone(c.GetObject());
}

Body* NearestBody(const Collider& c) {
    for (const Object* o = &c.GetObject(); o; o = o->Parent())
        if (auto* b = o->GetComponent<Body>()) return b;
    return nullptr;
}

void PhysicsWorldImpl::Register(Collider& c) {
    ColliderState& s = *c.state;
    if (s.registered) return;
    s.registered = true;
    s.recheck = true;
    s.id = nextId++;
    colliders.push_back(&c);
    structureDirty = true;
}

void PhysicsWorldImpl::Unregister(Collider& c) {
    ColliderState& s = *c.state;
    if (!s.registered) return;
    Body* body = s.placed && !s.trigger ? s.body : nullptr;
    Unplace(c);
    // The compound must let go of this collider's shape before the shape is freed.
    if (body && body->state->registered) RebuildBody(*body);
    s.registered = false;
    colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
    structureDirty = true;
}

void PhysicsWorldImpl::Register(Body& b) {
    BodyState& s = *b.state;
    if (s.registered) return;
    s.registered = true;
    s.id = nextId++;
    s.tag.body = &b;
    s.rigid->setUserPointer(&s.tag);
    s.needsRebuild = true;
    bodies.push_back(&b);
    structureDirty = true;
}

void PhysicsWorldImpl::Unregister(Body& b) {
    BodyState& s = *b.state;
    if (!s.registered) return;
    RemoveBodyFromWorld(b);
    for (Collider* c : colliders)
        if (c->state->placed && c->state->body == &b) Unplace(*c);
    s.rigid->setCollisionShape(&EmptyShape());
    s.compound.reset();
    s.children.clear();
    s.registered = false;
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
    structureDirty = true;
}

void PhysicsWorldImpl::ForgetObject(Object& o) {
    for (size_t i = colliders.size(); i-- > 0;)
        if (&colliders[i]->GetObject() == &o) Unregister(*colliders[i]);
    for (size_t i = bodies.size(); i-- > 0;)
        if (&bodies[i]->GetObject() == &o) Unregister(*bodies[i]);
}

void PhysicsWorldImpl::DetachAll() {
    for (Collider* c : colliders) {
        Unplace(*c);
        c->state->registered = false;
        c->world = nullptr;
    }
    for (Body* b : bodies) {
        RemoveBodyFromWorld(*b);
        b->state->rigid->setCollisionShape(&EmptyShape());
        b->state->compound.reset();
        b->state->children.clear();
        b->state->registered = false;
        b->world = nullptr;
    }
    colliders.clear();
    bodies.clear();
}

void PhysicsWorldImpl::Unplace(Collider& c) {
    ColliderState& s = *c.state;
    if (!s.placed) return;
    if (s.object) {
        if (!s.trigger) WakeAround(*s.object);
        world->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    if (s.body && !s.trigger) s.body->state->needsRebuild = true;
    s.placed = false;
    followersStale = true;
    s.body = nullptr;
    s.trigger = false;
    s.childIndex = -1;
}

void PhysicsWorldImpl::WakeAround(const btCollisionObject& gone) {
    // Bullet does not wake what rested on an object it removes; a sleeper would hang in the air.
    const btBroadphaseProxy* p = gone.getBroadphaseHandle();
    if (!p) return;
    for (Body* b : bodies) {
        btRigidBody& r = *b->state->rigid;
        const btBroadphaseProxy* q = r.getBroadphaseHandle();
        if (b->state->inWorld && q && TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, q->m_aabbMin, q->m_aabbMax))
            r.activate(true);
    }
}

void PhysicsWorldImpl::Place(Collider& c, Body* body, bool trigger) {
    ColliderState& s = *c.state;
    s.placed = true;
    followersStale = true;
    s.body = body;
    s.trigger = trigger;
    s.tag = {body, &c};
    if (!s.shape.shape) return;
    if (body && !trigger) {
        body->state->needsRebuild = true;
        return;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.shape.get());
    s.object->setUserPointer(&s.tag);
    s.lastTransform = ColliderWorldTransform(c) * btTransform(btQuaternion::getIdentity(), s.shape.offset);
    s.object->setWorldTransform(s.lastTransform);
    int group, mask;
    if (trigger && !body && c.stationary) {
        // Map geometry, asleep like the rest of the map: Bullet neither refreshes its box every
        // step nor keeps it among the moving objects, and a body that moves into it meets it all
        // the same. A body at rest inside it when it appears is woken below, to be noticed too.
        s.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
        s.object->setActivationState(ISLAND_SLEEPING);
        group = GroupStaticTrigger;
        mask = GroupDynamic | GroupKinematic | GroupQuery;
    } else if (trigger) {
        // Kinematic in Bullet's eyes: never integrated, never asleep, so it notices sleepers.
        s.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        s.object->setActivationState(DISABLE_DEACTIVATION);
        group = body ? GroupBodyTrigger : GroupStaticTrigger;
        // A moving trigger (a detection zone) looks for bodies and other moving triggers: against
        // the static world and the map's triggers it would only test thousands of terrain
        // triangles and every prop in its reach, every step, for entries nobody listens to.
        mask = body ? (GroupDynamic | GroupKinematic | GroupBodyTrigger | GroupQuery)
                    : (GroupDynamic | GroupKinematic | GroupQuery);
    } else {
        s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // Asleep like Bullet's own static bodies, so pairs with sleeping bodies cost nothing.
        s.object->setActivationState(ISLAND_SLEEPING);
        group = GroupStatic;
        mask = GroupDynamic | GroupQuery;
    }
    world->addCollisionObject(s.object.get(), group, mask);
    if (trigger && !body && c.stationary) WakeAround(*s.object);
}

void PhysicsWorldImpl::SyncStructure() {
    std::vector<BuiltShape> retired;  // shapes a compound may still point at until rebuilt
    for (Collider* c : colliders) {
        ColliderState& s = *c->state;
        // Stationary map geometry only when something happened to it (Collider::stationary).
        const bool fixedInPlace = c->stationary && !s.body;
        if (fixedInPlace && !s.recheck) continue;
        s.recheck = false;
        bool active = Simulated(*c);
        Body* body = active ? NearestBody(*c) : nullptr;
        if (body && !Simulated(*body)) active = false, body = nullptr;
        if (active) {
            ShapeDesc desc = c->Describe();
            Vec3 scale = c->GetObject().LossyScale();
            if (!s.hasBuilt || !SameShape(desc, s.built) || !(scale == s.builtScale)) {
                Unplace(*c);
                retired.push_back(std::move(s.shape));
                s.shape = BuildShape(desc, scale, Who(*c));
                s.built = desc;
                s.builtScale = scale;
                s.hasBuilt = true;
            }
        }
        if (s.placed && (!active || body != s.body || c->isTrigger != s.trigger)) Unplace(*c);
        if (active && !s.placed)
            Place(*c, body, c->isTrigger);
        else if (fixedInPlace && s.object)
            FollowObject(*c);  // in case it was moved since it was placed
    }
    for (Body* b : bodies) {
        BodyState& s = *b->state;
        bool active = Simulated(*b);
        if (!active) {
            RemoveBodyFromWorld(*b);
            continue;
        }
        if (s.needsRebuild || s.kinematicChanged)
            RebuildBody(*b);
        else if (!s.inWorld)
            AddBodyToWorld(*b);
    }
    structureDirty = false;
    if (followersStale) {
        // The colliders with a Bullet object of their own that follow their objects at each step,
        // in registration order: bodies' triggers and static geometry that is not stationary.
        followers.clear();
        for (Collider* c : colliders)
            if (c->state->object && !(c->stationary && !c->state->body)) followers.push_back(c);
        followersStale = false;
    }
}

void PhysicsWorldImpl::RebuildBody(Body& b) {
    BodyState& s = *b.state;
    RemoveBodyFromWorld(b);
    auto compound = std::make_unique<btCompoundShape>(true);
    std::vector<Collider*> children;
    std::vector<btTransform> frames;  // collider frames in the object's space
    std::vector<float> volumes;
    Vec3 weighted;
    float volume = 0;
    for (Collider* c : colliders) {
        ColliderState& cs = *c->state;
        if (!cs.placed || cs.body != &b || cs.trigger || !cs.shape.shape) continue;
        if (cs.shape.concave && !s.kinematic) {
            if (!cs.concaveWarned)
                Log::Error(Who(*c) + ": a mesh or heightfield cannot move with a dynamic body; left out");
            cs.concaveWarned = true;
            cs.childIndex = -1;
            continue;
        }
        btTransform frame = ColliderInBody(*c, b) * btTransform(btQuaternion::getIdentity(), cs.shape.offset);
        children.push_back(c);
        frames.push_back(frame);
        volumes.push_back(cs.shape.volume);
        weighted += FromBt(ColliderInBody(*c, b) * ToBt(cs.shape.centroid)) * cs.shape.volume;
        volume += cs.shape.volume;
    }
    if (s.centerOverridden)
        s.center = s.centerOverride;
    else
        s.center = volume > 0 ? weighted / volume : Vec3{};
    btTransform toCenter(btQuaternion::getIdentity(), ToBt(-s.center));
    for (size_t i = 0; i < children.size(); ++i) {
        compound->addChildShape(toCenter * frames[i], children[i]->state->shape.shape.get());
        children[i]->state->childIndex = static_cast<int>(i);
    }
    s.direct = children.size() == 1 && children[0]->state->shape.shape->isConvex() &&
               IsIdentity(compound->getChildTransform(0));
    if (children.empty())
        s.rigid->setCollisionShape(&EmptyShape());
    else
        s.rigid->setCollisionShape(s.direct ? children[0]->state->shape.shape.get() : compound.get());
    s.compound = std::move(compound);
    s.children = std::move(children);
    s.childVolumes = std::move(volumes);
    s.needsRebuild = false;
    s.kinematicChanged = false;
    ApplyBodySettings(b);
    Pose pose{b.GetObject().Position(), b.GetObject().Rotation()};
    btTransform frame = BodyFrameFromObject(pose, s.center);
    s.rigid->setWorldTransform(frame);
    s.rigid->setInterpolationWorldTransform(frame);
    if (!s.hasWritten) s.previous = s.current = pose;
    s.writtenLocalPosition = b.GetObject().localPosition;
    s.writtenLocalRotation = b.GetObject().localRotation;
    s.hasWritten = true;
    if (Simulated(b)) AddBodyToWorld(b);
}

void PhysicsWorldImpl::ApplyBodySettings(Body& b) {
    BodyState& s = *b.state;
    btRigidBody& r = *s.rigid;
    int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (s.kinematic) {
        r.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia = s.compound ? CompoundInertia(*s.compound, s.childVolumes, s.mass) : btVector3(0, 0, 0);
        if (s.children.empty() || inertia.isZero()) inertia = btVector3(1, 1, 1) * (s.mass * 0.1f);
        r.setMassProps(s.mass, inertia);
    }
    r.setCollisionFlags(flags);  // after setMassProps, which marks massless bodies static
    r.updateInertiaTensor();
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(s.useGravity && !s.kinematic ? ToBt(settings.gravity) : btVector3(0, 0, 0));
    if (s.kinematic || !s.sleepingAllowed)
        r.forceActivationState(DISABLE_DEACTIVATION);
    else if (r.getActivationState() == DISABLE_DEACTIVATION)
        r.forceActivationState(ACTIVE_TAG);
    float ccd = 0;
    if (s.continuous && s.compound && s.compound->getNumChildShapes() > 0) {
        btVector3 lo, hi;
        s.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        ccd = std::max(half[half.minAxis()], 0.001f);
    }
    // Sweep once a step moves the body by more than half its thinnest size, with a sphere a
    // little smaller than that size so a resting contact does not stop it.
    r.setCcdMotionThreshold(ccd * 0.5f);
    r.setCcdSweptSphereRadius(ccd * 0.8f);
}

void PhysicsWorldImpl::AddBodyToWorld(Body& b) {
    BodyState& s = *b.state;
    if (s.inWorld) return;
    int group, mask;
    if (s.children.empty()) {
        group = 0;  // nothing to touch: it only falls
        mask = 0;
    } else if (s.kinematic) {
        group = GroupKinematic;
        mask = GroupDynamic | GroupBodyTrigger | GroupStaticTrigger | GroupQuery;
    } else {
        group = GroupDynamic;
        mask = MaskAll;
    }
    world->addRigidBody(s.rigid.get(), group, mask);
    // addRigidBody hands out the world's gravity to bodies without the flag; ours keep theirs.
    ApplyBodySettings(b);
    s.inWorld = true;
}

void PhysicsWorldImpl::RemoveBodyFromWorld(Body& b) {
    BodyState& s = *b.state;
    if (!s.inWorld) return;
    world->removeRigidBody(s.rigid.get());
    s.inWorld = false;
}

void PhysicsWorldImpl::Teleport(Body& b, const Pose& pose) {
    BodyState& s = *b.state;
    btTransform frame = BodyFrameFromObject(pose, s.center);
    s.rigid->setWorldTransform(frame);
    s.rigid->setInterpolationWorldTransform(frame);
    s.rigid->activate(true);
    if (s.inWorld) world->updateSingleAabb(s.rigid.get());
    s.previous = s.current = pose;
    s.writtenLocalPosition = b.GetObject().localPosition;
    s.writtenLocalRotation = b.GetObject().localRotation;
    s.hasWritten = true;
}

void PhysicsWorldImpl::ApplyDamping(Body& b, float dt) {
    BodyState& s = *b.state;
    if (s.drag == s.appliedDrag && s.angularDrag == s.appliedAngularDrag && dt == s.appliedDt) return;
    s.rigid->setDamping(BulletDamping(s.drag, dt), BulletDamping(s.angularDrag, dt));
    s.appliedDrag = s.drag;
    s.appliedAngularDrag = s.angularDrag;
    s.appliedDt = dt;
}

void PhysicsWorldImpl::SyncPoses(float dt) {
    for (Body* b : bodies) {
        BodyState& s = *b->state;
        if (!s.inWorld) continue;
        Object& o = b->GetObject();
        if (s.kinematic) {
            Pose target = s.hasKinematicTarget ? s.kinematicTarget : Pose{o.Position(), o.Rotation()};
            // Bullet derives the push velocity from the step between its last pose and this one.
            s.rigid->setWorldTransform(BodyFrameFromObject(target, s.center));
        } else if (!(o.localPosition == s.writtenLocalPosition) || !(o.localRotation == s.writtenLocalRotation)) {
            Teleport(*b, {o.Position(), o.Rotation()});
        }
        bool moved = false;
        btTransform toCenter(btQuaternion::getIdentity(), ToBt(-s.center));
        for (size_t i = 0; i < s.children.size(); ++i) {
            const ColliderState& cs = *s.children[i]->state;
            btTransform t = toCenter * ColliderInBody(*s.children[i], *b) *
                            btTransform(btQuaternion::getIdentity(), cs.shape.offset);
            if (t == s.compound->getChildTransform(static_cast<int>(i))) continue;
            s.compound->updateChildTransform(static_cast<int>(i), t, false);
            moved = true;
        }
        if (moved && s.direct)
            RebuildBody(*b);  // the lone shape left the centre: back into a compound
        else if (moved)
            s.compound->recalculateLocalAabb();
        ApplyDamping(*b, dt);
        s.preStepVelocity = s.rigid->getLinearVelocity();
        s.preStepAngularVelocity = s.rigid->getAngularVelocity();
        s.preStepCenter = s.rigid->getCenterOfMassPosition();
    }
    for (Collider* c : followers) FollowObject(*c);
}

void PhysicsWorldImpl::FollowObject(Collider& c) {
    ColliderState& s = *c.state;
    btTransform t = ColliderWorldTransform(c) * btTransform(btQuaternion::getIdentity(), s.shape.offset);
    if (t == s.lastTransform) return;
    s.object->setWorldTransform(t);
    world->updateSingleAabb(s.object.get());
    s.lastTransform = t;
}

btTransform PhysicsWorldImpl::ColliderWorldTransform(const Collider& c) const {
    const Object& o = c.GetObject();
    btTransform t(ToBt(o.Rotation()), ToBt(o.Position()));
    return t * btTransform(btQuaternion::getIdentity(), ToBt(Scale(c.center, o.LossyScale())));
}

btTransform PhysicsWorldImpl::ColliderInBody(const Collider& c, const Body& b) const {
    const Object& o = c.GetObject();
    if (&o == &b.GetObject())  // the common case, kept exact
        return btTransform(btQuaternion::getIdentity(), ToBt(Scale(c.center, o.LossyScale())));
    const Object& bo = b.GetObject();
    btTransform body(ToBt(bo.Rotation()), ToBt(bo.Position()));
    return body.inverse() * ColliderWorldTransform(c);
}

} // namespace af
