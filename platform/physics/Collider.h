#pragma once
// Base of every collision shape component. A collider belongs to the nearest enabled Body on
// its object or on one of its parents (the body's compound shape); without one it is static
// geometry. A trigger collider reports overlaps (OnTriggerEntered) and never pushes anything.
//
// Fields may be changed at any time: the world compares them with what it built and rebuilds
// at the start of the next physics step (and before a query that follows a change of
// enabled/active state). Bad values (negative sizes, NaN) are clamped and logged, never fatal.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace af {

class Body;
class PhysicsWorld;
struct ColliderState;

enum class ShapeKind { Box, Sphere, Capsule, Convex, Mesh, Heightfield };

// What a collider asks the world to build; local to the collider's object, before its scale.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 size;             // box: full extents
    float radius = 0;      // sphere, capsule
    float height = 0;      // capsule: full height, caps included
    int axis = 1;          // capsule: 0 = X, 1 = Y, 2 = Z
    const std::vector<Vec3>* points = nullptr;     // convex hull points; mesh vertices
    const std::vector<int>* triangles = nullptr;   // mesh: three vertex indices per triangle
    const std::vector<float>* heights = nullptr;   // heightfield: rows × columns, row-major
    int columns = 0;       // heightfield samples along X
    int rows = 0;          // heightfield samples along Z
    float cellSize = 1;    // heightfield spacing between samples, metres
    std::uint64_t dataVersion = 0;  // bumped when points/triangles/heights change
};

class Collider : public Component {
public:
    ~Collider() override;

    Vec3 center;            // offset of the shape in the object's local space
    bool isTrigger = false;
    // Map geometry that never moves (terrain, props, walls) and belongs to no body: the world
    // places it when it is added and looks at it again only when it is enabled, disabled or
    // marked for destruction (it or its object), not at every step, so a map of a thousand trees
    // costs nothing in between. Moving its object, changing its fields or giving it a body above
    // takes effect only at such a moment. On a collider that is part of a body it changes nothing.
    bool stationary = false;

    // The body this collider is simulated with, or nullptr when it is static.
    Body* AttachedBody() const;
    // The world of this collider's engine, if one exists.
    PhysicsWorld* World() const;

    // Describes the shape, validated (sizes clamped to at least MinimumSize).
    virtual ShapeDesc Describe() const = 0;

    static constexpr float MinimumSize = 0.001f;

protected:
    Collider();
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

    // A clamped copy of `value`, with a warning naming this collider when it had to change.
    float CheckedSize(float value, const char* what) const;
    Vec3 CheckedSize(const Vec3& value, const char* what) const;
    // Logs a warning unless it is the same as the last one of this collider.
    void WarnOnce(const std::string& line) const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    friend struct PhysicsAccess;
    std::unique_ptr<ColliderState> state;  // the world's bookkeeping; Bullet lives behind it
    PhysicsWorld* world = nullptr;
};

} // namespace af
