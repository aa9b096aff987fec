// Bullet looks at every triangle of a heightfield under a body's box at every step, even when
// the body floats clear above all of them (a tank on its springs, a shell in flight): each
// triangle is tested against the box and turned away. When the pair holds no contact point and
// the highest sample under the box (with a cell more on each side, as Bullet takes them) lies
// below the box by more than Bullet widens it, that visit would find nothing and change
// nothing, so the pair is passed by for the step. Everything else goes to Bullet's own callback.
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "WorldImpl.h"

namespace af {
namespace {

// The triangles Bullet gathers are those whose box meets the body's part's box; the broadphase
// box used here is wider than that by the contact threshold (2 cm) already. This is for the
// rounding of the arithmetic below.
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

bool NoContacts(btCollisionAlgorithm& algorithm) {
    static thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    algorithm.getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    return true;
}

} // namespace

void NearCallbackSkippingClearTerrain(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    // Only a pair Bullet has already met: its algorithm and manifolds exist, as they would.
    if (pair.m_algorithm) {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const ColliderState* field = Heightfield(a);
        if (!field) std::swap(a, b), field = Heightfield(a);
        if (field && ClearAbove(*field, *a, *b) && NoContacts(*pair.m_algorithm)) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

} // namespace af
