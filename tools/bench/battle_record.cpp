/*
 * Writes down a running battle as plain data that needs none of the engine's objects except the
 * navigation mesh. Start hooks into the physics world and the mesh and takes the first static
 * geometry. Queries then arrive through the callbacks and gather in the current frame, until
 * EndFrame adds steps, poses and static changes and stores it. Bodies and static colliders are
 * known by integer ids, backed by handles that tell a living object from a new one at the same
 * address.
 */
#include "battle_record.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsWorld.h"

namespace bench {
namespace {

// The collider's shape and frame; relative to `owner` when it is part of a body.
RecordedPart Capture(const af::Collider& c, const af::Object* owner) {
    const af::ShapeDesc d = c.Describe();
    RecordedPart p;
    p.kind = d.kind;
    p.size = d.size;
    p.radius = d.radius;
    // Points and heights are copied, so the record does not depend on the collider living on.
    if (d.points) p.points = *d.points;
    if (d.heights) p.heights = *d.heights;
    p.columns = d.columns;
    p.rows = d.rows;
    p.cellSize = d.cellSize;
    const af::Object& o = c.GetObject();
    p.scale = o.LossyScale();
    // The centre is in the object's space: it is scaled first, then turned, then moved.
    p.position = o.Position() + o.Rotation() * af::Scale(c.center, p.scale);
    p.rotation = o.Rotation();
    p.trigger = c.isTrigger;
    p.stationary = c.stationary;
    if (owner) {
        // Undoes the owner's rotation and position: with no rotation, a part at x = 5 on an owner
        // at x = 3 is stored at x = 2. Scale stays as the world has it, since it is stored apart.
        const af::Quat back = owner->Rotation().Inverse();
        p.position = back * (p.position - owner->Position());
        p.rotation = back * p.rotation;
    }
    return p;
}

}  // namespace

void BattleRecorder::Start(af::Engine& e, RecordedBattle& into) {
    engine = &e;
    battle = &into;
    world = e.Service<af::PhysicsWorld>();
    const af::Navigation* navigation = e.Service<af::Navigation>();
    mesh = navigation ? navigation->Mesh() : nullptr;
    battle->mesh = mesh;
    if (world) world->SetRecorder(this);
    if (mesh) mesh->SetListener(this);
    // The counter may already have run, so the first frame counts from here.
    steps = world ? world->StepCount() : 0;
    colliders = 0;
    ScanStatics(nullptr);
    current = {};
}

// Clearing the pointers makes a second call do nothing.
void BattleRecorder::Stop() {
    if (world) world->SetRecorder(nullptr);
    if (mesh) mesh->SetListener(nullptr);
    world = nullptr;
    mesh = nullptr;
}

void BattleRecorder::Ray(const af::Vec3& origin, const af::Vec3& direction, float reach, const af::QueryFilter& filter) {
    RecordedRay r{origin, direction, reach, filter.hitTriggers, -1};
    // The filter names an object, and it matters here just when that object has a body. The body
    // may get its id now, before any pose of it is stored.
    if (filter.ignore)
        if (af::Body* b = filter.ignore->GetComponent<af::Body>()) r.ignoredBody = BodyId(*b);
    current.rays.push_back(r);
}

void BattleRecorder::Overlap(const af::Vec3& centre, float radius, const af::QueryFilter& filter) {
    current.overlaps.push_back({centre, radius, filter.hitTriggers});
}

void BattleRecorder::PathQueried(af::NavVec3 start, af::NavVec3 end) { current.paths.push_back({start, end}); }

// An id is the index into both the battle's bodies and the handles, which grow together. A known
// address is trusted just while its handle still leads to the same body; otherwise a new id
// replaces it in the map, and the old record stays for the frames that use it.
int BattleRecorder::BodyId(af::Body& body) {
    if (auto it = bodyIds.find(&body); it != bodyIds.end() && bodyHandles[static_cast<size_t>(it->second)].Get() == &body)
        return it->second;
    // New, or a new body where a freed one was: its parts as they are now.
    RecordedBody shape;
    shape.mass = body.Mass();
    shape.kinematic = body.IsKinematic();
    shape.continuous = body.ContinuousCollision();
    shape.sleepingAllowed = body.SleepingAllowed();
    for (af::Collider* c : body.GetObject().GetComponentsInChildren<af::Collider>())
        if (c->AttachedBody() == &body) shape.parts.push_back(Capture(*c, &body.GetObject()));
    const int id = static_cast<int>(battle->bodies.size());
    battle->bodies.push_back(std::move(shape));
    bodyHandles.emplace_back(&body);
    bodyIds[&body] = id;
    return id;
}

// Brings the known static colliders up to date. With null, new ones go into the battle's starting
// geometry; otherwise additions and removals go into the given frame.
void BattleRecorder::ScanStatics(RecordedFrame* changes) {
    // Gone first: a new collider may have taken a freed one's address.
    for (auto it = staticHandles.begin(); it != staticHandles.end();) {
        af::Collider* c = it->first.Get();
        // A collider stops being static when it is gone, inactive or attached to a body.
        if (c && c->IsActiveAndEnabled() && !c->AttachedBody()) {
            ++it;
            continue;
        }
        if (changes) changes->staticsRemoved.push_back(it->second);
        // Searches by id, because a dead handle no longer gives the address that is the key.
        for (auto id = staticIds.begin(); id != staticIds.end(); ++id)
            if (id->second == it->second) {
                staticIds.erase(id);
                break;
            }
        it = staticHandles.erase(it);
    }
    for (af::Collider* c : engine->FindAll<af::Collider>()) {
        if (!c->IsActiveAndEnabled() || c->AttachedBody() || staticIds.count(c)) continue;
        // Ids are not reused, so a removal and an addition in one frame cannot be confused.
        const int id = nextStatic++;
        staticIds[c] = id;
        staticHandles.emplace_back(c, id);
        (changes ? changes->staticsAdded : battle->statics).emplace_back(id, Capture(*c, nullptr));
    }
    colliders = world ? world->ColliderCount() : 0;
}

void BattleRecorder::EndFrame() {
    const std::uint64_t now = world ? world->StepCount() : 0;
    // A count of 100 at the last frame and 103 now gives 3 steps.
    current.steps = static_cast<int>(now - steps);
    steps = now;
    if (world) {
        for (af::Body* b : world->Bodies()) {
            if (!b->IsActiveAndEnabled() || b->GetObject().IsDestroyed()) continue;
            const int id = BodyId(*b);
            // A body without colliders keeps its id but gets no pose, so the replay does not build
            // it from here.
            if (battle->bodies[static_cast<size_t>(id)].parts.empty()) continue;
            current.poses.push_back({id, b->Position(), b->Velocity(), b->AngularVelocity(), b->Rotation()});
        }
        // The static geometry changes rarely (a prop broken, a wreck left): look when the count moves.
        if (world->ColliderCount() != colliders) ScanStatics(&current);
    }
    battle->frames.push_back(std::move(current));
    // Moving leaves the step count behind and promises little about the lists, so the next frame
    // starts from a fresh one.
    current = {};
}

}  // namespace bench
