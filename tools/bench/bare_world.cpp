/*
 * Rebuilds a recorded battle in a plain Bullet world and a Detour query, then replays it a frame
 * at a time and counts the queries that found something. Static geometry enters and leaves by id,
 * while bodies are built the first time a pose names them and kept from then on, in or out of the
 * world. Replay first applies the frame's static changes, then poses the bodies, then asks the
 * rays, overlaps and paths, and steps the physics last. Static changes add up from frame to frame,
 * so frames are meant to run in recorded order.
 */
#include "bare_world.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace bench {
namespace {

// Who meets whom, as in the game's world, so the same pairs are tested: map geometry never
// meets map geometry, a moving trigger looks only for bodies and moving triggers, a query meets
// all. The map's triggers sleep like its other geometry.
enum Group : int { Dynamic = 1, Static = 2, Kinematic = 4, BodyTrigger = 8, StaticTrigger = 16, Query = 32 };
// The six groups are single bits, so together they make 1 + 2 + 4 + 8 + 16 + 32 = 63.
constexpr int AllGroups = 63;
constexpr float StepSeconds = 0.02f;

btVector3 Bt(const af::Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(const af::Quat& q) { return {q.x, q.y, q.z, q.w}; }

// A Bullet shape, what it reads kept alive, and its frame in its owner's space.
struct Shape {
    std::unique_ptr<btCollisionShape> shape;
    // Bullet's heightfield reads these samples through a raw pointer and makes no copy. Moving a
    // Shape keeps the vector's buffer where it is, so the pointer stays good.
    std::vector<float> heights;
    btTransform frame;
};

// Turns a recorded part into a Bullet shape at its recorded scale. A kind not handled here comes
// back with a null shape, which the callers check before using it.
Shape Build(const RecordedPart& p) {
    Shape s;
    // A mirrored object has a negative scale; sizes and radii need its magnitude.
    const af::Vec3 k{std::fabs(p.scale.x), std::fabs(p.scale.y), std::fabs(p.scale.z)};
    btVector3 offset(0, 0, 0);
    switch (p.kind) {
    // Bullet takes half extents: a size of 2, 4, 6 at scale 1 becomes 1, 2, 3.
    case af::ShapeKind::Box: s.shape = std::make_unique<btBoxShape>(Bt(af::Scale(p.size, k) * 0.5f)); break;
    // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale 1, 3, 2 gives
    // 1.5.
    case af::ShapeKind::Sphere: s.shape = std::make_unique<btSphereShape>(p.radius * std::max({k.x, k.y, k.z})); break;
    case af::ShapeKind::Convex: {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update for each point; recalcLocalAabb brings them up
        // to date once the points, margin and scale are set.
        for (const af::Vec3& point : p.points) hull->addPoint(Bt(point), false);
        hull->setMargin(0.01f);
        hull->setLocalScaling(Bt(k));
        hull->recalcLocalAabb();
        s.shape = std::move(hull);
        break;
    }
    case af::ShapeKind::Heightfield: {
        s.heights = p.heights;
        auto [lo, hi] = std::minmax_element(s.heights.begin(), s.heights.end());
        // A flat grid still gets a little height range: samples all at 5 give 5 to 5.001. The grid
        // must have at least one sample, as both iterators are read here. The middle of the range
        // also sets the offset below, so heights from 2 to 6 at scale 1 raise the shape by 4.
        const float low = *lo, high = std::max(*hi, *lo + 1e-3f);
        // The 1 names Y as the up axis. Bullet spaces samples one unit apart, so the cell size
        // goes into the X and Z scaling, while heights take the object's scale alone.
        auto field = std::make_unique<btHeightfieldTerrainShape>(p.columns, p.rows, s.heights.data(), low, high, 1, false);
        field->setLocalScaling(btVector3(p.cellSize * k.x, k.y, p.cellSize * k.z));
        field->buildAccelerator();
        // Bullet centres a grid on its box; the recorded frame is the grid's corner.
        offset = btVector3(0.5f * static_cast<float>(p.columns - 1) * p.cellSize * k.x, 0.5f * (low + high) * k.y,
                           0.5f * static_cast<float>(p.rows - 1) * p.cellSize * k.z);
        s.shape = std::move(field);
        break;
    }
    default: break;  // no capsules or meshes in a battle
    }
    // The offset is applied inside the part's own frame, so it turns with the part's rotation. It
    // is zero for everything but heightfields.
    s.frame = btTransform(Bt(p.rotation), Bt(p.position)) * btTransform(btQuaternion::getIdentity(), offset);
    return s;
}

// The object points at the shape and the world points at the object, so an entry must stay at one
// address while it is in the world.
struct StaticObject {
    Shape shape;
    btCollisionObject object;
};

// The compound and the trigger objects hold raw pointers to the shapes above them. Members are
// destroyed in reverse order, so the users go before what they use. triggers[i] belongs to
// triggerShapes[i], which Pose relies on.
struct BareBody {
    std::vector<Shape> solids, triggerShapes;
    btCompoundShape compound{true};
    std::unique_ptr<btRigidBody> rigid;
    std::vector<std::unique_ptr<btCollisionObject>> triggers;
    bool inWorld = false;
    // Set by Pose and cleared at the start of a replay, to find the bodies a frame no longer has.
    bool seen = false;
};

// The closest hit, passing by one body (a brain's own tank) when asked.
struct Closest : btCollisionWorld::ClosestRayResultCallback {
    Closest(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    const BareBody* ignored = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The group and mask test comes first, so the search through the ignored body's objects
        // runs just for candidates the ray could hit.
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        if (!ignored) return true;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignored->rigid.get()) return false;
        for (const auto& t : ignored->triggers)
            if (o == t.get()) return false;
        return true;
    }
};

// Counts contact points, not objects; one object may add several, so the caller asks just whether
// there were any.
struct Touching : btCollisionWorld::ContactResultCallback {
    int found = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                             int, int) override {
        ++found;
        return 0;
    }
};

// Without triggers the mask is 63 less 8 and 16, which leaves 39.
int QueryMask(bool triggers) { return triggers ? AllGroups : AllGroups & ~(BodyTrigger | StaticTrigger); }

}  // namespace

struct BareWorld::Impl {
    // Keeps a reference to the battle, which must outlive this world: bodies are built from it
    // later and frames are read from it.
    explicit Impl(const RecordedBattle& b) : battle(b) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Bullet now refreshes bounds just for active objects when it steps, so sleeping map
        // geometry costs nothing there. Whatever moves an object by hand must update its bounds
        // itself, as Pose does.
        world.setForceUpdateAllAabbs(false);
        for (const auto& [id, part] : battle.statics) AddStatic(id, part);
        if (battle.mesh && battle.mesh->DetourMesh()) {
            query = dtAllocNavMeshQuery();
            // The number is the size of the search's node pool. A search that runs out of nodes
            // ends with a partial path.
            query->init(battle.mesh->DetourMesh(), 32768);
            const af::NavVec3 e = battle.mesh->Settings().queryExtents;
            extents[0] = e.x, extents[1] = e.y, extents[2] = e.z;
        }
    }
    // The maps are declared after the world and so are destroyed before it. Everything is taken
    // out first, or the world's own destructor would reach objects already gone.
    ~Impl() {
        for (auto& [id, body] : bodies) Remove(body);
        for (auto& [id, s] : statics) world.removeCollisionObject(&s.object);
        dtFreeNavMeshQuery(query);
    }

    void AddStatic(int id, const RecordedPart& part) {
        StaticObject& s = statics[id];
        s.shape = Build(part);
        // The entry stays in the map without a shape, and its object never enters the world;
        // RemoveStatic makes the same check.
        if (!s.shape.shape) return;
        s.object.setCollisionShape(s.shape.shape.get());
        s.object.setWorldTransform(s.shape.frame);
        // Bullet tests a pair just when at least one side is active, so a sleeping trigger waits
        // for something awake to reach it. A trigger that is not stationary is kinematic and kept
        // awake instead. Neither pushes what it touches.
        if (part.trigger && part.stationary) {
            s.object.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
            s.object.setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(&s.object, StaticTrigger, Dynamic | Kinematic | Query);
        } else if (part.trigger) {
            s.object.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
            s.object.setActivationState(DISABLE_DEACTIVATION);
            world.addCollisionObject(&s.object, StaticTrigger, Dynamic | Kinematic | Query);
        } else {
            s.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            s.object.setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(&s.object, Static, Dynamic | Query);
        }
    }

    // An unknown id is ignored. The world must let go of the object before erase destroys it.
    void RemoveStatic(int id) {
        auto it = statics.find(id);
        if (it == statics.end()) return;
        if (it->second.shape.shape) world.removeCollisionObject(&it->second.object);
        statics.erase(it);
    }

    // Builds the body on first use and returns the same one afterwards; a set rigid pointer marks
    // it as built. The id is an index into the battle's bodies.
    BareBody& Body(int id) {
        BareBody& b = bodies[id];
        if (b.rigid) return b;
        const RecordedBody& r = battle.bodies[static_cast<size_t>(id)];
        for (const RecordedPart& part : r.parts) {
            Shape s = Build(part);
            if (!s.shape) continue;
            (part.trigger ? b.triggerShapes : b.solids).push_back(std::move(s));
        }
        for (Shape& s : b.solids) b.compound.addChildShape(s.frame, s.shape.get());
        btVector3 inertia(0, 0, 0);
        // Bullet expects zero mass of a body it does not move by forces. With zero mass or no
        // solid parts the inertia also stays zero, which Bullet takes as no turning under torque.
        const float mass = r.kinematic ? 0 : r.mass;
        if (mass > 0 && b.compound.getNumChildShapes() > 0) b.compound.calculateLocalInertia(mass, inertia);
        // There is no motion state, so the body's transform is set and read directly.
        b.rigid = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, &b.compound, inertia));
        if (r.kinematic) b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (r.kinematic || !r.sleepingAllowed) b.rigid->setActivationState(DISABLE_DEACTIVATION);
        if (r.continuous && b.compound.getNumChildShapes() > 0) {
            btVector3 lo, hi;
            b.compound.getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 half = (hi - lo) * 0.5f;
            // Half extents of 1, 0.5 and 2 give 0.5 here: the sweep starts once a step moves the
            // body more than 0.25, with a sphere of radius 0.4 that fits inside it. The lower
            // bound keeps the threshold above zero, since zero turns the sweep off.
            const float thinnest = std::max(half[half.minAxis()], 0.001f);
            b.rigid->setCcdMotionThreshold(thinnest * 0.5f);
            b.rigid->setCcdSweptSphereRadius(thinnest * 0.8f);
        }
        // Triggers are objects of their own because the no-response flag covers a whole object; on
        // the rigid body it would make the solid parts pass through things too.
        for (Shape& s : b.triggerShapes) {
            auto t = std::make_unique<btCollisionObject>();
            t->setCollisionShape(s.shape.get());
            t->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
            t->setActivationState(DISABLE_DEACTIVATION);
            b.triggers.push_back(std::move(t));
        }
        return b;
    }

    void Add(BareBody& b, bool kinematic) {
        if (b.inWorld) return;
        // A body with triggers but no solid parts still joins the world, so posing and removal
        // work alike for all. Group and mask 0 let nothing meet it, queries included.
        if (b.compound.getNumChildShapes() == 0)
            world.addRigidBody(b.rigid.get(), 0, 0);
        else if (kinematic)
            world.addRigidBody(b.rigid.get(), Kinematic, Dynamic | BodyTrigger | StaticTrigger | Query);
        else
            world.addRigidBody(b.rigid.get(), Dynamic, AllGroups);
        for (auto& t : b.triggers) world.addCollisionObject(t.get(), BodyTrigger, Dynamic | Kinematic | BodyTrigger | Query);
        b.inWorld = true;
    }

    // Takes the body out but keeps it built, so it can come back in a later frame without new
    // shapes.
    void Remove(BareBody& b) {
        if (!b.inWorld) return;
        world.removeRigidBody(b.rigid.get());
        for (auto& t : b.triggers) world.removeCollisionObject(t.get());
        b.inWorld = false;
    }

    void Pose(const RecordedPose& p) {
        const RecordedBody& r = battle.bodies[static_cast<size_t>(p.body)];
        BareBody& b = Body(p.body);
        // The body must be in the world before its bounds are updated below, as the broadphase
        // entry is made on adding.
        Add(b, r.kinematic);
        b.seen = true;
        const btTransform at(Bt(p.rotation), Bt(p.position));
        b.rigid->setWorldTransform(at);
        // Bullet works out a kinematic body's velocity from the difference between these two
        // transforms. Keeping them equal stops the jump to the new pose from counting as speed.
        b.rigid->setInterpolationWorldTransform(at);
        if (!r.kinematic) {
            b.rigid->setLinearVelocity(Bt(p.velocity));
            b.rigid->setAngularVelocity(Bt(p.spin));
        }
        // The frame's queries run before its steps, so the broadphase has to learn the new place
        // now.
        world.updateSingleAabb(b.rigid.get());
        for (size_t i = 0; i < b.triggers.size(); ++i) {
            // The trigger's frame is relative to the body, so the body's pose goes on the left.
            b.triggers[i]->setWorldTransform(at * b.triggerShapes[i].frame);
            world.updateSingleAabb(b.triggers[i].get());
        }
    }

    // The result adds one for a ray with a hit, one for an overlap that touched anything and one
    // for a path with corners. The index must be within the recorded frames.
    int Replay(size_t index) {
        const RecordedFrame& f = battle.frames[index];
        for (int id : f.staticsRemoved) RemoveStatic(id);
        for (const auto& [id, part] : f.staticsAdded) AddStatic(id, part);
        // The bodies where the last frame left them (the first frame: where it ended).
        for (auto& [id, b] : bodies) b.seen = false;
        for (const RecordedPose& p : battle.frames[index ? index - 1 : 0].poses) Pose(p);
        // A body with no pose this time was gone or inactive, and must not be there for the rays
        // to hit.
        for (auto& [id, b] : bodies)
            if (!b.seen) Remove(b);

        int hits = 0;
        for (const RecordedRay& r : f.rays) {
            const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * r.reach);
            Closest ray(from, to);
            ray.m_collisionFilterGroup = Query;
            ray.m_collisionFilterMask = QueryMask(r.triggers);
            // Has Bullet cast rays at convex shapes with its GJK caster instead of the default
            // simplex one.
            ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            // A body not built yet has nothing in the world to pass by, so a failed lookup leaves
            // the ray unfiltered.
            if (r.ignoredBody >= 0)
                if (auto it = bodies.find(r.ignoredBody); it != bodies.end()) ray.ignored = &it->second;
            world.rayTest(from, to, ray);
            hits += ray.hasHit() ? 1 : 0;
        }
        for (const RecordedOverlap& o : f.overlaps) {
            btSphereShape sphere(std::max(o.radius, 1e-4f));
            // The probe never joins the world; its group and mask come from the callback.
            btCollisionObject probe;
            probe.setCollisionShape(&sphere);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(o.centre)));
            Touching touching;
            touching.m_collisionFilterGroup = Query;
            touching.m_collisionFilterMask = QueryMask(o.triggers);
            world.contactTest(&probe, touching);
            hits += touching.found > 0 ? 1 : 0;
        }
        if (query)
            for (const RecordedPath& p : f.paths) hits += FindPath(p) ? 1 : 0;
        // With zero substeps allowed, Bullet takes exactly one step of the time given, with no
        // leftover carried over.
        for (int i = 0; i < f.steps; ++i) world.stepSimulation(StepSeconds, 0, StepSeconds);
        return hits;
    }

    // What a path query is in Detour: the nearest polygons of both ends, the corridor between
    // them and its corners.
    bool FindPath(const RecordedPath& p) {
        const float start[3] = {p.start.x, p.start.y, p.start.z}, end[3] = {p.end.x, p.end.y, p.end.z};
        dtPolyRef startRef = 0, endRef = 0;
        float startPoint[3], endPoint[3];
        query->findNearestPoly(start, extents, &filter, &startRef, startPoint);
        query->findNearestPoly(end, extents, &filter, &endRef, endPoint);
        // Detour leaves the reference at 0 when no polygon lies within the extents, and then there
        // is nothing to search between.
        if (!startRef || !endRef) return false;
        int count = 0, corners = 0;
        // A partial corridor, which stops short of the end, also counts as success in Detour and
        // goes on to the corners.
        if (dtStatusFailed(query->findPath(startRef, endRef, startPoint, endPoint, &filter, polys, &count, MaxPolys)) || !count)
            return false;
        query->findStraightPath(startPoint, endPoint, polys, count, straight, nullptr, nullptr, &corners, MaxCorners);
        return corners > 0;
    }

    const RecordedBattle& battle;
    btDefaultCollisionConfiguration configuration;
    // The world is built from the four members before it and must be destroyed before them, so
    // this order matters.
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // Map nodes do not move when others are added or erased, which keeps the pointers held by
    // Bullet valid.
    std::map<int, StaticObject> statics;
    std::map<int, BareBody> bodies;

    static constexpr int MaxPolys = 2048, MaxCorners = 512;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float extents[3] = {2, 4, 2};
    // Result buffers are part of the object and are reused by every path query, so none is
    // allocated per call. A corner takes three floats.
    dtPolyRef polys[MaxPolys];
    float straight[MaxCorners * 3];
};

BareWorld::BareWorld(const RecordedBattle& battle) : impl(std::make_unique<Impl>(battle)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
BareWorld::~BareWorld() = default;
int BareWorld::Replay(size_t index) { return impl->Replay(index); }

}  // namespace bench
