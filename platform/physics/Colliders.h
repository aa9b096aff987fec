#pragma once
// The collider shapes. Each is a Collider with its own dimensions; see Collider.h for how they
// join bodies and when changes take effect.
#include <vector>

#include "Collider.h"

namespace af {

class BoxCollider : public Collider {
public:
    Vec3 size = Vec3::One();  // full extents, metres
    ShapeDesc Describe() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ShapeDesc Describe() const override;
};

// A cylinder with half-sphere caps; `height` counts the caps and is at least 2 × radius.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // axis of the capsule: 0 = X, 1 = Y, 2 = Z
    ShapeDesc Describe() const override;
};

// The convex hull of a cloud of points (a hull, a turret). Works on dynamic bodies.
class ConvexCollider : public Collider {
public:
    // Points in the object's local space (before `center`). Non-finite points are dropped.
    void SetPoints(std::vector<Vec3> points);
    const std::vector<Vec3>& Points() const { return points; }
    ShapeDesc Describe() const override;

private:
    std::vector<Vec3> points;
    std::uint64_t version = 0;
};

// A triangle mesh for static (or kinematic) geometry: buildings, rocks. On a dynamic body it is
// left out of the body's shape, with an error in the log.
class MeshCollider : public Collider {
public:
    // Three indices per triangle. A mesh with an index out of range or a count not divisible by
    // three is refused (logged) and the previous mesh stays.
    bool SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    const std::vector<Vec3>& Vertices() const { return vertices; }
    const std::vector<int>& Triangles() const { return triangles; }
    ShapeDesc Describe() const override;

private:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::uint64_t version = 0;
};

// Terrain: a regular grid of heights. Sample (column c, row r) sits at local
// (c × cellSize, heights[r × columns + c], r × cellSize) relative to the object (plus `center`),
// so the object marks the grid's first corner and the grid spreads over +X and +Z.
// Static only (a dynamic body leaves it out, with an error in the log).
class HeightfieldCollider : public Collider {
public:
    // Needs columns, rows ≥ 2, cellSize > 0 and heights.size() == columns × rows; anything else
    // is refused (logged) and the previous grid stays. Non-finite heights become 0 (logged).
    bool SetHeights(int columns, int rows, float cellSize, std::vector<float> heights);
    int Columns() const { return columns; }
    int Rows() const { return rows; }
    float CellSize() const { return cellSize; }
    const std::vector<float>& Heights() const { return heights; }
    // Height of the surface at a local (x, z) (relative to the object, `center` excluded), on the
    // same two triangles per cell as the physics shape; clamped to the grid's edge. 0 if empty.
    float HeightAt(float localX, float localZ) const;
    ShapeDesc Describe() const override;

private:
    int columns = 0;
    int rows = 0;
    float cellSize = 1;
    std::vector<float> heights;
    std::uint64_t version = 0;
};

} // namespace af
