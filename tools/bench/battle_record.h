#pragma once
// What a headless battle asked of its libraries, frame by frame, so that the bare libraries can
// be asked the same in the same benchmark binary: every ray cast and overlap test (as the
// physics world was asked them), every path query, the physics steps, and where each body was
// at the end of each frame, with the static geometry as it stood when the recording started and
// as it changed (props broken, wrecks left). Filled by BattleRecorder while sim_bench plays a
// battle; replayed by BareWorld.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"

namespace af {
class Body;
class Engine;
class PhysicsWorld;
}  // namespace af

namespace bench {

// One collider's shape and where it sits: in the world for static geometry, relative to its
// body's object for a part of a body.
struct RecordedPart {
    af::ShapeKind kind = af::ShapeKind::Box;
    af::Vec3 size;  // box
    float radius = 0;
    std::vector<af::Vec3> points;  // convex hull
    int columns = 0, rows = 0;     // heightfield
    float cellSize = 1;
    std::vector<float> heights;
    af::Vec3 scale = af::Vec3::One();
    af::Vec3 position;  // of the collider's frame (its object, moved by its centre)
    af::Quat rotation;
    bool trigger = false;
    bool stationary = false;
};

struct RecordedRay {
    af::Vec3 origin, direction;
    float reach = 0;
    bool triggers = false;
    int ignoredBody = -1;  // the body whose colliders the ray passes by, if any
};

struct RecordedOverlap {
    af::Vec3 centre;
    float radius = 0;
    bool triggers = false;
};

struct RecordedPath {
    af::NavVec3 start, end;
};

// A body as the frame left it.
struct RecordedPose {
    int body = 0;
    af::Vec3 position, velocity, spin;
    af::Quat rotation;
};

struct RecordedBody {
    std::vector<RecordedPart> parts;  // solid parts and triggers, relative to the body's object
    float mass = 1;
    bool kinematic = false;
    bool continuous = false;
    bool sleepingAllowed = true;
};

struct RecordedFrame {
    int steps = 0;
    std::vector<RecordedRay> rays;
    std::vector<RecordedOverlap> overlaps;
    std::vector<RecordedPath> paths;
    std::vector<RecordedPose> poses;           // at the frame's end
    std::vector<int> staticsRemoved;           // by id
    std::vector<std::pair<int, RecordedPart>> staticsAdded;
};

// One battle: its static geometry at the start, its bodies by id, and its frames.
struct RecordedBattle {
    std::vector<std::pair<int, RecordedPart>> statics;
    std::vector<RecordedBody> bodies;
    std::vector<RecordedFrame> frames;
    const af::NavMesh* mesh = nullptr;  // the battle's own, alive while the battle is
};

// Listens to one battle's physics world and navigation mesh. Start() before the frames to
// record, EndFrame() after each, Stop() before the battle goes.
class BattleRecorder : public af::QueryRecorder, public af::NavQueryListener {
public:
    void Start(af::Engine& engine, RecordedBattle& into);
    void EndFrame();
    void Stop();

    void Ray(const af::Vec3& origin, const af::Vec3& direction, float reach, const af::QueryFilter& filter) override;
    void Overlap(const af::Vec3& centre, float radius, const af::QueryFilter& filter) override;
    void PathQueried(af::NavVec3 start, af::NavVec3 end) override;

private:
    int BodyId(af::Body& body);
    void ScanStatics(RecordedFrame* changes);

    af::Engine* engine = nullptr;
    af::PhysicsWorld* world = nullptr;
    const af::NavMesh* mesh = nullptr;
    RecordedBattle* battle = nullptr;
    RecordedFrame current;
    std::uint64_t steps = 0;
    size_t colliders = 0;
    std::unordered_map<const af::Body*, int> bodyIds;
    std::vector<af::Handle<af::Body>> bodyHandles;  // by id
    std::unordered_map<const af::Collider*, int> staticIds;
    std::vector<std::pair<af::Handle<af::Collider>, int>> staticHandles;
    int nextStatic = 0;
};

}  // namespace bench
