// Contact pairs → entry hooks. After each step the manifolds Bullet kept are read into collider
// pairs; a pair not seen touching after the previous step raises one entry on both sides.
#include <map>
#include <utility>

#include "WorldImpl.h"
#include "platform/engine/Object.h"

namespace af {
namespace {

// The entry hooks are protected members of Component; naming them through a derived class is
// the one way to reach them from here without changing the engine.
struct HookAccess : Component {
    static void Trigger(Component& c, Collider& other) { (c.*(&HookAccess::OnTriggerEntered))(other); }
    static void Contact(Component& c, const Collision& collision) {
        (c.*(&HookAccess::OnCollisionEntered))(collision);
    }
};

// A new pair must be really touching; a known pair stays touching while Bullet keeps any point.
constexpr float EntryDistance = 0.001f;

struct PairPoint {
    const btManifoldPoint* point;
    bool firstIsBody0;  // the pair's first collider is the manifold's body 0
};

struct Pair {
    Collider* first;
    Collider* second;
    std::vector<PairPoint> points;
};

struct Entry {
    Collider* first;
    Collider* second;
    bool trigger;
    Collision forFirst, forSecond;
};

btVector3 VelocityAt(const Collider& c, const btVector3& point) {
    const Body* b = PhysicsAccess::Of(c).body;
    if (!b) return {0, 0, 0};
    const BodyState& s = PhysicsAccess::Of(*b);
    return s.preStepVelocity + s.preStepAngularVelocity.cross(point - s.preStepCenter);
}

// The report for the pair's first collider when `forFirst`, else for the second.
Collision Report(const Pair& pair, bool forFirst) {
    Collision out;
    Collider* self = forFirst ? pair.first : pair.second;
    Collider* other = forFirst ? pair.second : pair.first;
    out.collider = other;
    out.body = PhysicsAccess::Of(*other).body;
    out.object = &other->GetObject();
    out.thisCollider = self;
    btVector3 impulse(0, 0, 0);
    for (const PairPoint& pp : pair.points) {
        const btManifoldPoint& p = *pp.point;
        // Bullet's normal points from body 1 to body 0.
        bool selfIsBody0 = forFirst == pp.firstIsBody0;
        btVector3 normal = selfIsBody0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
        const btVector3& onOther = selfIsBody0 ? p.getPositionWorldOnB() : p.getPositionWorldOnA();
        ContactPoint cp;
        cp.point = FromBt(onOther);
        cp.normal = FromBt(normal);
        cp.separation = p.getDistance();
        cp.impulse = p.getAppliedImpulse();
        cp.thisCollider = self;
        cp.otherCollider = other;
        out.contacts.push_back(cp);
        impulse += normal * p.getAppliedImpulse();
    }
    if (!pair.points.empty()) {
        btVector3 at = ToBt(out.contacts.front().point);
        out.relativeVelocity = FromBt(VelocityAt(*self, at) - VelocityAt(*other, at));
    }
    out.impulse = FromBt(impulse);
    return out;
}

// The objects that hear about a collider's contacts: its own, and the one carrying its body.
std::vector<Object*> Receivers(const Collider& c) {
    std::vector<Object*> out{&c.GetObject()};
    if (Body* b = PhysicsAccess::Of(c).body; b && &b->GetObject() != out.front()) out.push_back(&b->GetObject());
    return out;
}

template <typename Call>
void DeliverTo(Object& o, Call call) {
    // Hooks may add or remove components: walk a snapshot, and skip what went away meanwhile.
    std::vector<Handle<Component>> targets;
    for (const auto& c : o.AllComponents()) targets.emplace_back(c.get());
    for (auto& h : targets) {
        Component* c = h.Get();
        if (c && !c->IsDestroyed() && c->IsActiveAndEnabled()) call(*c);
    }
}

} // namespace

void PhysicsWorldImpl::DeliverContacts() {
    std::vector<Pair> pairs;
    std::map<std::pair<std::uint64_t, std::uint64_t>, size_t> index;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            Collider* c0 = ColliderOf(m->getBody0(), p.m_index0);
            Collider* c1 = ColliderOf(m->getBody1(), p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool zeroFirst = c0->state->id < c1->state->id;
            std::pair<std::uint64_t, std::uint64_t> key = zeroFirst ? std::pair{c0->state->id, c1->state->id}
                                                                    : std::pair{c1->state->id, c0->state->id};
            bool known = touching.count(key) != 0;
            if (p.getDistance() > (known ? m->getContactBreakingThreshold() : EntryDistance)) continue;
            auto [it, added] = index.emplace(key, pairs.size());
            if (added) pairs.push_back({zeroFirst ? c0 : c1, zeroFirst ? c1 : c0, {}});
            pairs[it->second].points.push_back({&p, zeroFirst});
        }
    }

    // Everything is copied out of Bullet before any hook runs: a hook may change the world.
    std::vector<Entry> entries;
    std::set<std::pair<std::uint64_t, std::uint64_t>> now;
    for (const auto& [key, at] : index) now.insert(key);
    for (const Pair& pair : pairs) {
        if (touching.count({pair.first->state->id, pair.second->state->id})) continue;
        bool trigger = pair.first->state->trigger || pair.second->state->trigger;
        Entry e{pair.first, pair.second, trigger, {}, {}};
        if (!trigger) {
            e.forFirst = Report(pair, true);
            e.forSecond = Report(pair, false);
        }
        entries.push_back(std::move(e));
    }
    touching = std::move(now);

    for (Entry& e : entries) {
        Handle<Collider> first(e.first), second(e.second);
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? first.Get() : second.Get();
            Collider* other = side == 0 ? second.Get() : first.Get();
            if (!self || !other) break;
            const Collision& report = side == 0 ? e.forFirst : e.forSecond;
            for (Object* o : Receivers(*self)) {
                if (e.trigger)
                    DeliverTo(*o, [&](Component& c) { HookAccess::Trigger(c, *other); });
                else
                    DeliverTo(*o, [&](Component& c) { HookAccess::Contact(c, report); });
            }
        }
    }
}

} // namespace af
