/*
 * Runs the Bullet world through each fixed step and answers questions about its state. A step
 * first brings structure and poses from the engine into Bullet, simulates, copies the resulting
 * poses back to the objects, and delivers contacts last, so hooks see finished poses. The
 * bookkeeping lives in each body's and collider's state record, which the sync, write-back and
 * counting code share. Destruction notices only set marks there, for a later sync to act on. Tags
 * on Bullet objects lead back from a hit or pair to the collider or body concerned.
 */
#include "PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "WorldImpl.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {
namespace {

// Both sides must accept each other: one mask that leaves out the other's group is enough to drop
// the pair.
bool GroupsMeet(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
           (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
}

// FNV-1a over raw bytes, continuing from the value in `h`. The order of calls matters, and the
// multiplication wraps at 64 bits by design.
void Mix(std::uint64_t& h, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
}

} // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!GroupsMeet(a, b)) return false;
    const ObjectTag* ta = TagOf(static_cast<const btCollisionObject*>(a->m_clientObject));
    // The null test on `ta->body` matters: static objects all carry a null body, and a bare
    // comparison would take two of them for parts of one body.
    const ObjectTag* tb = TagOf(static_cast<const btCollisionObject*>(b->m_clientObject));
    // A body's triggers never report the body itself, nor each other.
    return !(ta && tb && ta->body && ta->body == tb->body);
}

// Bullet's world keeps plain pointers to the configuration, dispatcher, broadphase and solver, so
// they are built first and must outlive it.
PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o, Engine& e, const PhysicsSettings& s)
    : owner(o), engine(e), settings(s) {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    dispatcher->setNearCallback(NearCallbackSkippingIdlePairs);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(ToBt(settings.gravity));
    world->getPairCache()->setOverlapFilterCallback(&pairFilter);
    // Static objects' boxes are refreshed when we move them; the rest each step.
    world->setForceUpdateAllAabbs(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    DetachAll();
    world.reset();  // before the parts it was built from
}

PhysicsWorld::PhysicsWorld(Engine& engine, PhysicsSettings settings)
    : impl(std::make_unique<PhysicsWorldImpl>(*this, engine, settings)) {}

PhysicsWorld::~PhysicsWorld() { impl.reset(); }

Engine& PhysicsWorld::GetEngine() const { return impl->engine; }
Vec3 PhysicsWorld::Gravity() const { return impl->settings.gravity; }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    impl->settings.gravity = gravity;
    impl->world->setGravity(ToBt(gravity));
    for (Body* b : impl->bodies) {
        // A sleeping body is not integrated, so without the wake-up below it would stay at rest
        // under the new gravity.
        impl->ApplyBodySettings(*b);
        b->state->rigid->activate(true);
    }
}

void PhysicsWorld::FixedStep(Engine&, float dt) {
    // Written this way round so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0)) return;
    impl->lastDt = dt;
    impl->SyncStructure();
    impl->SyncPoses(dt);
    // One step of exactly dt: no substeps, no interpolation inside Bullet.
    impl->world->stepSimulation(dt, 0, dt);
    // Queries between steps see where things are now, not where they started the step.
    impl->world->updateAabbs();
    impl->WriteBack();
    ++impl->steps;
    impl->DeliverContacts();
}

void PhysicsWorld::ObjectDestroyed(Object& object) { impl->ForgetObject(object); }

void PhysicsWorld::DestructionRequested(Object& object) {
    // Gone for the simulation from now: the next step's sync takes the colliders out, stationary
    // ones too.
    for (Collider* c : object.GetComponentsInChildren<Collider>(true))
        if (c->world == this) c->state->recheck = true;
    impl->structureDirty = true;
}

void PhysicsWorldImpl::WriteBack() {
    for (Body* b : bodies) {
        BodyState& s = *b->state;
        if (!s.inWorld) continue;
        Object& o = b->GetObject();
        Pose pose;
        if (s.kinematic) {
            // A kinematic target serves one step; with none set, the body stays where its object
            // is now.
            pose = s.hasKinematicTarget ? s.kinematicTarget : Pose{o.Position(), o.Rotation()};
            if (s.hasKinematicTarget) o.SetPositionAndRotation(pose.position, pose.rotation);
            s.hasKinematicTarget = false;
        } else {
            // Bullet's frame sits at the centre of mass. Unrotated at (0, 5, 0) with a centre of
            // (0, 1, 0), the object lands at (0, 4, 0).
            pose = ObjectFromBodyFrame(s.rigid->getWorldTransform(), s.center);
            o.SetPositionAndRotation(pose.position, pose.rotation);
        }
        // Read back from the object, not computed from `pose`, so a later comparison with the
        // local pose finds no difference from rounding or a parent's transform.
        s.writtenLocalPosition = o.localPosition;
        s.writtenLocalRotation = o.localRotation;
        s.hasWritten = true;
        // The last two step results are kept for interpolation; a body outside the world keeps its
        // old pair.
        s.previous = s.current;
        s.current = pose;
    }
}

// An object with its own collider answers straight from its tag; a rigid body needs the child
// index. With three children, index 1 gives the second, while -1 or 7 gives the first.
Collider* PhysicsWorldImpl::ColliderOf(const btCollisionObject* object, int childIndex) const {
    const ObjectTag* tag = TagOf(object);
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    if (!tag->body) return nullptr;
    const auto& children = tag->body->state->children;
    if (children.empty()) return nullptr;
    // A mesh child reports its triangle here instead of its place in the compound.
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= children.size()) return children.front();
    return children[static_cast<size_t>(childIndex)];
}

bool PhysicsWorldImpl::Accepts(const Collider* c, const QueryFilter& filter) const {
    if (!c || !Simulated(*c)) return false;
    if (c->state->trigger && !filter.hitTriggers) return false;
    if (filter.ignore && c->GetObject().IsChildOf(filter.ignore)) return false;
    // A layer outside 0..31 has no bit, so its colliders are rejected even with AllLayers.
    return (LayerBit(c->GetObject().layer) & filter.layerMask) != 0;
}

float PhysicsWorld::InterpolationAlpha() const {
    const Time& t = impl->engine.time;
    if (!(t.fixedDeltaTime > 0)) return 1;
    // With a fixed step of 0.02, a time of 1.03 and a fixed time of 1.02, this gives 0.5, halfway
    // between the two poses.
    return Clamp01(static_cast<float>((t.time - t.fixedTime) / t.fixedDeltaTime));
}

std::uint64_t PhysicsWorld::StepCount() const { return impl->steps; }
std::uint64_t PhysicsWorld::RayCount() const { return impl->rays; }
std::uint64_t PhysicsWorld::OverlapCount() const { return impl->overlaps; }
void PhysicsWorld::SetRecorder(QueryRecorder* recorder) { impl->recorder = recorder; }

size_t PhysicsWorld::BodyCount() const {
    return static_cast<size_t>(std::count_if(impl->bodies.begin(), impl->bodies.end(),
                                             [](const Body* b) { return b->state->inWorld; }));
}

const std::vector<Body*>& PhysicsWorld::Bodies() const { return impl->bodies; }

size_t PhysicsWorld::ColliderCount() const {
    size_t n = 0;
    for (const Collider* c : impl->colliders) {
        const ColliderState& s = *c->state;
        // A collider counts through its own Bullet object or through a place in the compound of a
        // body that is in the world.
        if (s.object || (s.body && s.body->state->inWorld && s.childIndex >= 0)) ++n;
    }
    return n;
}

// Covers registered bodies in list order, including those out of the simulation. It compares exact
// float bits, so the smallest drift, or a different registration order, changes the result.
std::uint64_t PhysicsWorld::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (const Body* b : impl->bodies) {
        const btRigidBody& r = *b->state->rigid;
        const btTransform& t = r.getWorldTransform();
        float values[] = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(),
                          t.getRotation().x(), t.getRotation().y(), t.getRotation().z(), t.getRotation().w(),
                          r.getLinearVelocity().x(), r.getLinearVelocity().y(), r.getLinearVelocity().z(),
                          r.getAngularVelocity().x(), r.getAngularVelocity().y(), r.getAngularVelocity().z()};
        Mix(h, values, sizeof values);
    }
    return h;
}

} // namespace af
