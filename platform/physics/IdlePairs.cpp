// Pairs whose narrow phase this step could not change anything, passed by; everything else goes
// to Bullet's own callback. Only pairs Bullet has met before (their algorithm and manifolds exist
// as they would), and only where the outcome is certain:
// - a body floating clear above a heightfield (a tank on its springs, a shell in flight), the
//   pair holding no contact point: Bullet would visit every triangle under the body's box to turn
//   each one away. Clear means the highest sample under the box (a cell more on each side, as
//   Bullet takes them) lies below the box.
// - a body wholly inside a sphere trigger (a tank deep in the player's detection zone), the pair
//   already touching: it stays touching, and a trigger's points serve nothing else (no response,
//   no report but the entry, which came before).
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>

#include "WorldImpl.h"

namespace af {
namespace {

// The triangles Bullet gathers are those whose box meets the body's part's box; the broadphase
// box used here is wider than that by the contact threshold (2 cm) already. This is for the
// rounding of the arithmetic below, and the depth a body must be inside a sphere trigger.
constexpr btScalar Clearance = 0.02f;

const ColliderState* Heightfield(const btCollisionObject* o) {
    const ObjectTag* tag = TagOf(o);
    if (!tag || !tag->collider || tag->body) return nullptr;
    const ColliderState& s = PhysicsAccess::Of(*tag->collider);
    if (s.trigger || s.shape.blocks.highest.empty()) return nullptr;
    return &s;
}

bool ClearAbove(const ColliderState& field, const btCollisionObject& fieldObject, const btCollisionObject& body) {
    const btTransform& frame = fieldObject.getWorldTransform();
    if (!(frame.getBasis() == btMatrix3x3::getIdentity())) return false;  // only an upright, unturned grid
    const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    if (!proxy) return false;
    const HeightBlocks& b = field.shape.blocks;
    // The grid's first sample at height zero.
    const btVector3 corner = frame.getOrigin() - field.shape.offset;
    const btVector3 lo = proxy->m_aabbMin - corner, hi = proxy->m_aabbMax - corner;
    const auto cellOf = [](btScalar v, btScalar size) { return static_cast<int>(std::floor(v / size)); };
    const int c0 = std::max(0, cellOf(lo.x(), b.cell.x()) - 1), c1 = cellOf(hi.x(), b.cell.x()) + 1;
    const int r0 = std::max(0, cellOf(lo.z(), b.cell.z()) - 1), r1 = cellOf(hi.z(), b.cell.z()) + 1;
    const int bc0 = c0 / HeightBlocks::Cells, bc1 = std::min(b.columns - 1, c1 / HeightBlocks::Cells);
    const int br0 = r0 / HeightBlocks::Cells, br1 = std::min(b.rows - 1, r1 / HeightBlocks::Cells);
    if (bc0 > bc1 || br0 > br1) return false;  // off the grid: left to Bullet
    btScalar top = -BT_LARGE_FLOAT;
    for (int r = br0; r <= br1; ++r)
        for (int c = bc0; c <= bc1; ++c)
            top = std::max(top, b.highest[static_cast<size_t>(r) * static_cast<size_t>(b.columns) + static_cast<size_t>(c)]);
    return lo.y() - Clearance > top;
}

int ContactPoints(btCollisionAlgorithm& algorithm) {
    static thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    algorithm.getAllContactManifolds(manifolds);
    int points = 0;
    for (int i = 0; i < manifolds.size(); ++i) points += manifolds[i]->getNumContacts();
    return points;
}

// A sphere trigger of the world (a detection zone), or null.
const btSphereShape* SphereTrigger(const btCollisionObject* o) {
    if (!(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return nullptr;
    const ObjectTag* tag = TagOf(o);
    if (!tag || !tag->collider) return nullptr;
    const btCollisionShape* shape = o->getCollisionShape();
    return shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE ? static_cast<const btSphereShape*>(shape) : nullptr;
}

// Every corner of the body's broadphase box lies inside the sphere, a margin in.
bool WhollyInside(const btSphereShape& sphere, const btCollisionObject& trigger, const btCollisionObject& body) {
    const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    if (!proxy) return false;
    const btVector3 centre = trigger.getWorldTransform().getOrigin();
    const btScalar inner = sphere.getRadius() - Clearance;
    if (!(inner > 0)) return false;
    // The farthest corner from the centre, axis by axis.
    btVector3 far;
    for (int i = 0; i < 3; ++i)
        far[i] = std::max(std::fabs(proxy->m_aabbMin[i] - centre[i]), std::fabs(proxy->m_aabbMax[i] - centre[i]));
    return far.length2() < inner * inner;
}

} // namespace

void NearCallbackSkippingIdlePairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                   const btDispatcherInfo& info) {
    if (pair.m_algorithm) {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (const ColliderState* field = Heightfield(a)) {
            if (ClearAbove(*field, *a, *b) && ContactPoints(*pair.m_algorithm) == 0) return;
        } else if (const ColliderState* field = Heightfield(b)) {
            if (ClearAbove(*field, *b, *a) && ContactPoints(*pair.m_algorithm) == 0) return;
        } else if (const btSphereShape* sphere = SphereTrigger(a)) {
            if (WhollyInside(*sphere, *a, *b) && ContactPoints(*pair.m_algorithm) > 0) return;
        } else if (const btSphereShape* sphere = SphereTrigger(b)) {
            if (WhollyInside(*sphere, *b, *a) && ContactPoints(*pair.m_algorithm) > 0) return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

} // namespace af
