// Queries of the physics world: ray casts, alone and in batches, and sphere overlaps. What they
// find is filtered by the QueryFilter (triggers, layers, an ignored object tree).
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "PhysicsWorld.h"
#include "WorldImpl.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {
namespace {

// An "infinite" ray still needs an end point; nothing in a battle is this far away.
constexpr float LongestRay = 100000.0f;

// The groups a query meets. Triggers are left out in the broadphase unless asked for: a ray
// through a 70 m detection sphere would otherwise run the narrow phase against it only to throw
// the hit away.
int QueryMask(const QueryFilter& filter) {
    return filter.hitTriggers ? -1 : ~(GroupBodyTrigger | GroupStaticTrigger);
}

// True when every collider behind this Bullet object is on `ignore` or below it, so the narrow
// phase can be skipped: a static or trigger object stands for one collider, and a body's
// colliders all sit on the body's object or below it.
bool WhollyIgnored(const btBroadphaseProxy* proxy, const Object* ignore) {
    if (!ignore) return false;
    const ObjectTag* tag = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!tag) return false;
    if (tag->collider) return tag->collider->GetObject().IsChildOf(ignore);
    return tag->body && tag->body->GetObject().IsChildOf(ignore);
}

struct FirstHit : btCollisionWorld::RayResultCallback {
    FirstHit(const PhysicsWorldImpl& w, const QueryFilter& f) : world(w), filter(f) {
        m_collisionFilterGroup = GroupQuery;
        m_collisionFilterMask = QueryMask(f);
        // Bullet's default ray test against convex shapes (boxes, hulls, spheres) reports hits on
        // a box that a long ray passes tens of centimetres away from, and distances off by more
        // than a metre; the GJK cast gets both right for a little more work per convex shape.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && !WhollyIgnored(proxy, filter.ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = world.ColliderOf(r.m_collisionObject, child);
        if (!world.Accepts(c, filter)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    const PhysicsWorldImpl& world;
    QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 normal{0, 1, 0};
};

struct SphereContacts : btCollisionWorld::ContactResultCallback {
    SphereContacts(const PhysicsWorldImpl& w, const QueryFilter& f, const btCollisionObject* q)
        : world(w), filter(f), query(q) {
        m_collisionFilterGroup = GroupQuery;
        m_collisionFilterMask = QueryMask(f);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) && !WhollyIgnored(proxy, filter.ignore);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        if (cp.getDistance() > 0) return 0;
        bool queryIsA = a->getCollisionObject() == query;
        const btCollisionObject* other = queryIsA ? b->getCollisionObject() : a->getCollisionObject();
        Collider* c = world.ColliderOf(other, queryIsA ? indexB : indexA);
        if (world.Accepts(c, filter) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
    const PhysicsWorldImpl& world;
    QueryFilter filter;
    const btCollisionObject* query;
    std::vector<Collider*> found;
};

// False (logged) for a ray that cannot be cast: a zero direction, a negative or NaN distance.
bool Usable(const Vec3& origin, const Vec3& direction, float maxDistance, RaySegment& ray) {
    float length = direction.Length();
    if (!(length > 1e-6f) || !std::isfinite(length) || std::isnan(maxDistance) || maxDistance < 0 ||
        !std::isfinite(origin.x + origin.y + origin.z)) {
        Log::Warning("ray cast with an unusable origin, direction or distance; it hits nothing");
        return false;
    }
    ray.origin = origin;
    ray.direction = direction / length;
    ray.reach = std::min(maxDistance, LongestRay);
    ray.from = ToBt(origin);
    ray.to = ToBt(origin + ray.direction * ray.reach);
    return true;
}

// The inverse of a ray's direction and its signs, as Bullet's box walks take them.
struct RayInverse {
    btVector3 inverse;
    unsigned int signs[3];
    btScalar lambdaMax;
    explicit RayInverse(const btVector3& from, const btVector3& to) {
        btVector3 dir = to - from;
        dir.normalize();
        inverse = btVector3(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                            dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                            dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
        for (int i = 0; i < 3; ++i) signs[i] = inverse[i] < 0;
        lambdaMax = dir.dot(to - from);
    }
    bool Crosses(const btVector3& from, const btDbvtVolume& box) const {
        btVector3 bounds[2] = {box.Mins(), box.Maxs()};
        btScalar tmin = 1;
        return btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax);
    }
};

// Bullet's ray test of a compound shape walks the tree of its children's boxes in the shape's
// own frame, starting at the box around them all: a ray that misses that one meets no child.
// Testing it here the same way spares the walk's set-up for a wheel's ray and its own hull,
// every wheel of every step.
bool MissesCompound(const btCollisionObject& object, const btVector3& from, const btVector3& to) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (!shape->isCompound()) return false;
    const btDbvt* tree = static_cast<const btCompoundShape*>(shape)->getDynamicAabbTree();
    if (!tree || !tree->m_root) return false;
    // The ray's ends in the shape's frame, computed as Bullet's inverseTimes computes them.
    const btTransform& frame = object.getWorldTransform();
    const btVector3 a = (from - frame.getOrigin()) * frame.getBasis();
    const btVector3 b = (to - frame.getOrigin()) * frame.getBasis();
    return !RayInverse(a, b).Crosses(a, tree->m_root->volume);
}

std::optional<RayHit> Result(const FirstHit& hit, const RaySegment& ray) {
    if (!hit.collider) return std::nullopt;
    RayHit out;
    out.distance = hit.m_closestHitFraction * ray.reach;
    out.point = ray.origin + ray.direction * out.distance;
    out.normal = FromBt(hit.normal.normalized());
    out.collider = hit.collider;
    out.body = PhysicsAccess::Of(*hit.collider).body;
    return out;
}

} // namespace

std::optional<RayHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            QueryFilter filter) {
    RaySegment ray;
    if (!Usable(origin, direction, maxDistance, ray)) return std::nullopt;
    if (impl->structureDirty) impl->SyncStructure();
    FirstHit hit(*impl, filter);
    impl->world->rayTest(ray.from, ray.to, hit);
    ++impl->rays;
    if (impl->recorder) impl->recorder->Ray(ray.origin, ray.direction, ray.reach, filter);
    return Result(hit, ray);
}

void PhysicsWorld::Raycasts(const std::vector<RayQuery>& rays, std::vector<std::optional<RayHit>>& hits,
                            QueryFilter filter) {
    hits.assign(rays.size(), std::nullopt);
    std::vector<RaySegment>& segments = impl->raySegments;
    segments.clear();
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (size_t i = 0; i < rays.size(); ++i) {
        RaySegment ray;
        if (!Usable(rays[i].origin, rays[i].direction, rays[i].maxDistance, ray)) continue;
        ray.index = i;
        segments.push_back(ray);
        lo.setMin(ray.from);
        lo.setMin(ray.to);
        hi.setMax(ray.from);
        hi.setMax(ray.to);
    }
    if (segments.empty()) return;
    if (impl->structureDirty) impl->SyncStructure();

    // One walk of the broadphase for the box around every ray: the leaves the filter lets
    // through, in the order a single ray's walk would meet them.
    struct Gather : btDbvt::ICollide {
        std::vector<const btDbvtNode*>* leaves;
        const FirstHit* filter;
        void Process(const btDbvtNode* leaf) override {
            const auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (filter->needsCollision(object->getBroadphaseHandle())) leaves->push_back(leaf);
        }
    } gather;
    const FirstHit filterOnly(*impl, filter);
    std::vector<const btDbvtNode*>& leaves = impl->rayLeaves;
    leaves.clear();
    gather.leaves = &leaves;
    gather.filter = &filterOnly;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (btDbvt& set : impl->broadphase->m_sets) set.collideTVNoStackAlloc(set.m_root, box, impl->rayStack, gather);

    for (const RaySegment& ray : segments) {
        // What Bullet's own ray test does for each leaf whose box the ray crosses.
        const RayInverse walk(ray.from, ray.to);
        const btTransform fromFrame(btMatrix3x3::getIdentity(), ray.from), toFrame(btMatrix3x3::getIdentity(), ray.to);
        FirstHit hit(*impl, filter);
        for (const btDbvtNode* leaf : leaves) {
            if (hit.m_closestHitFraction == 0) break;
            if (!walk.Crosses(ray.from, leaf->volume)) continue;
            auto* object = static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject);
            if (MissesCompound(*object, ray.from, ray.to)) continue;
            btCollisionWorld::rayTestSingle(fromFrame, toFrame, object, object->getCollisionShape(),
                                            object->getWorldTransform(), hit);
        }
        ++impl->rays;
        if (impl->recorder) impl->recorder->Ray(ray.origin, ray.direction, ray.reach, filter);
        hits[ray.index] = Result(hit, ray);
    }
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, QueryFilter filter) {
    if (!std::isfinite(radius) || radius < 0 || !std::isfinite(centre.x + centre.y + centre.z)) {
        Log::Warning("overlap sphere with an unusable centre or radius; it finds nothing");
        return {};
    }
    if (impl->structureDirty) impl->SyncStructure();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    SphereContacts contacts(*impl, filter, &probe);
    impl->world->contactTest(&probe, contacts);
    ++impl->overlaps;
    if (impl->recorder) impl->recorder->Overlap(centre, radius, filter);
    std::sort(contacts.found.begin(), contacts.found.end(),
              [](const Collider* a, const Collider* b) { return a->state->id < b->state->id; });
    return contacts.found;
}

} // namespace af
