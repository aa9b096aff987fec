/*
 * Turns the fields of each collider kind into the ShapeDesc that the world builds from. Box,
 * sphere and capsule sizes are plain numbers, checked again at each Describe. Convex, mesh and
 * heightfield data is checked when it is set, and Describe then lends pointers to the stored
 * vectors with a version that each accepted change raises. HeightAt reads the same height grid
 * directly, without a physics query.
 */
#include "Colliders.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace af {
namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

ShapeDesc BoxCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.size = CheckedSize(size, "size");
    return d;
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.radius = CheckedSize(radius, "radius");
    return d;
}

ShapeDesc CapsuleCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.radius = CheckedSize(radius, "radius");
    // The height includes both caps, so it cannot be less than twice the radius. Radius 0.5 with
    // height 0.6 gives height 1, which is a sphere.
    d.height = std::max(CheckedSize(height, "height"), 2 * d.radius);
    d.axis = direction;
    if (direction < 0 || direction > 2) {
        WarnOnce("capsule collider on '" + GetObject().Name() + "': direction " + std::to_string(direction) +
                 " is not 0, 1 or 2; using 1 (Y)");
        d.axis = 1;
    }
    return d;
}

void ConvexCollider::SetPoints(std::vector<Vec3> value) {
    size_t before = value.size();
    std::erase_if(value, [](const Vec3& p) { return !Finite(p); });
    if (value.size() != before)
        Log::Warning("convex collider on '" + GetObject().Name() + "': dropped " +
                     std::to_string(before - value.size()) + " non-finite points");
    points = std::move(value);
    ++version;
}

ShapeDesc ConvexCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Convex;
    // Lent, not copied: the pointer is good only while this collider lives. It stays the same when
    // SetPoints replaces the contents, so the version is what tells the world to rebuild.
    d.points = &points;
    d.dataVersion = version;
    return d;
}

bool MeshCollider::SetMesh(std::vector<Vec3> vertexList, std::vector<int> triangleList) {
    const std::string who = "mesh collider on '" + GetObject().Name() + "': ";
    if (triangleList.size() % 3 != 0) {
        Log::Error(who + std::to_string(triangleList.size()) + " indices is not a whole number of triangles");
        return false;
    }
    for (int index : triangleList)
        if (index < 0 || static_cast<size_t>(index) >= vertexList.size()) {
            Log::Error(who + "index " + std::to_string(index) + " is outside the " +
                       std::to_string(vertexList.size()) + " vertices");
            return false;
        }
    for (const Vec3& v : vertexList)
        if (!Finite(v)) {
            Log::Error(who + "a vertex is not finite");
            return false;
        }
    // Nothing is stored until every check has passed, so a refused mesh leaves the old one and its
    // version in place.
    vertices = std::move(vertexList);
    triangles = std::move(triangleList);
    ++version;
    return true;
}

ShapeDesc MeshCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Mesh;
    d.points = &vertices;
    d.triangles = &triangles;
    d.dataVersion = version;
    return d;
}

bool HeightfieldCollider::SetHeights(int columnCount, int rowCount, float cell, std::vector<float> values) {
    const std::string who = "heightfield collider on '" + GetObject().Name() + "': ";
    if (columnCount < 2 || rowCount < 2) {
        Log::Error(who + "needs at least 2 × 2 samples, got " + std::to_string(columnCount) + " × " +
                   std::to_string(rowCount));
        return false;
    }
    if (!(cell > 0) || !std::isfinite(cell)) {
        Log::Error(who + "cell size must be positive, got " + std::to_string(cell));
        return false;
    }
    // Both counts are widened before multiplying, so a large grid cannot overflow int.
    if (values.size() != static_cast<size_t>(columnCount) * static_cast<size_t>(rowCount)) {
        Log::Error(who + std::to_string(values.size()) + " heights for a " + std::to_string(columnCount) +
                   " × " + std::to_string(rowCount) + " grid");
        return false;
    }
    size_t bad = 0;
    // A bad height is replaced, not dropped, because its place in the list is its place in the
    // grid.
    for (float& h : values)
        if (!std::isfinite(h)) {
            h = 0;
            ++bad;
        }
    if (bad) Log::Warning(who + std::to_string(bad) + " non-finite heights set to 0");
    columns = columnCount;
    rows = rowCount;
    cellSize = cell;
    heights = std::move(values);
    ++version;
    return true;
}

float HeightfieldCollider::HeightAt(float localX, float localZ) const {
    if (heights.empty()) return 0;
    float gx = Clamp(localX / cellSize, 0.0f, static_cast<float>(columns - 1));
    float gz = Clamp(localZ / cellSize, 0.0f, static_cast<float>(rows - 1));
    // The last sample has no cell beyond it, so the far edge belongs to the cell before. With 3
    // columns and cell size 2, localX 4 gives gx 2, c 1 and fx 1. This needs the two samples per
    // side that SetHeights demands.
    int c = std::min(static_cast<int>(gx), columns - 2);
    int r = std::min(static_cast<int>(gz), rows - 2);
    float fx = gx - static_cast<float>(c);
    float fz = gz - static_cast<float>(r);
    auto at = [&](int cc, int rr) { return heights[static_cast<size_t>(rr) * static_cast<size_t>(columns) + static_cast<size_t>(cc)]; };
    // Each cell is cut along the diagonal from (c + 1, r) to (c, r + 1), as the physics shape is.
    if (fx + fz <= 1) return at(c, r) + (at(c + 1, r) - at(c, r)) * fx + (at(c, r + 1) - at(c, r)) * fz;
    // The far triangle is measured back from its own corner. With corners 0 at (c, r), 4 at (c +
    // 1, r), 2 at (c, r + 1) and 10 opposite, fx 0.75 and fz 0.5 give 10 - 2 - 3 = 5. On the
    // diagonal, at 0.5 and 0.5, both formulas give 3, so the surface has no step.
    return at(c + 1, r + 1) + (at(c, r + 1) - at(c + 1, r + 1)) * (1 - fx) +
           (at(c + 1, r) - at(c + 1, r + 1)) * (1 - fz);
}

ShapeDesc HeightfieldCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Heightfield;
    d.heights = &heights;
    d.columns = columns;
    d.rows = rows;
    d.cellSize = cellSize;
    d.dataVersion = version;
    return d;
}

} // namespace af
