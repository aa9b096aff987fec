// Turns a collider's description into Bullet's shape. Scale is baked into the dimensions of the
// primitives (Bullet's local scaling of a sphere or capsule only takes one factor anyway) and
// applied as local scaling to hulls, meshes and heightfields.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "PhysicsInternal.h"
#include "platform/engine/Log.h"

namespace af {
namespace {

// Builds one collider shape per call. BuildShape drops the signs of the scale, handles boxes and
// spheres itself and hands the other kinds to a helper. Each helper fills the same BuiltShape with
// the Bullet shape, a volume or centroid where it works one out, and the data the shape goes on
// reading. A helper that finds its input missing logs a warning and returns early, so the caller
// gets a result without a shape. SameShape compares two descriptions, not built shapes.
Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxComponent(const Vec3& v) { return std::max({v.x, v.y, v.z}); }

// The height runs from tip to tip, caps included, and an axis other than 0 or 2 means Y. The
// radius takes the larger of the two scales across the axis. Radius 0.5 and height 2 along Y at
// scale (1, 2, 3) give r = 1.5, h = 4 and a cylinder of 1.
void BuildCapsule(const ShapeDesc& d, const Vec3& scale, BuiltShape& out) {
    float axisScale = d.axis == 0 ? scale.x : d.axis == 2 ? scale.z : scale.y;
    float radialScale = d.axis == 0 ? std::max(scale.y, scale.z)
                        : d.axis == 2 ? std::max(scale.x, scale.y)
                                      : std::max(scale.x, scale.z);
    float r = d.radius * radialScale;
    // A height below two radii is raised to them, which keeps the cylinder from going negative:
    // radius 1 and height 1 give h = 2, a plain sphere.
    float h = std::max(d.height * axisScale, 2 * r);
    float cylinder = h - 2 * r;
    if (d.axis == 0)
        out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (d.axis == 2)
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else
        out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    out.volume = Pi * r * r * cylinder + 4.0f / 3.0f * Pi * r * r * r;
}

void BuildConvex(const ShapeDesc& d, const Vec3& scale, BuiltShape& out, const std::string& who) {
    if (!d.points || d.points->empty()) {
        Log::Warning(who + ": no points, so no shape");
        return;
    }
    auto hull = std::make_unique<btConvexHullShape>();
    Vec3 lo = d.points->front(), hi = lo;
    for (const Vec3& p : *d.points) {
        // Passing false puts off the bounding box update, which would otherwise run for each
        // point.
        hull->addPoint(ToBt(p), false);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Bullet's default margin rounds a hull 4 cm outwards; a hull's slopes are its armour angles.
    hull->setMargin(0.01f);
    hull->setLocalScaling(ToBt(scale));
    hull->recalcLocalAabb();
    Vec3 extent = Scale(hi - lo, scale);
    // The points go into the hull unscaled, so the box's middle has to be scaled here to match the
    // local scaling.
    out.centroid = Scale((lo + hi) * 0.5f, scale);
    // The box around the points stands in for the hull's volume: only the centre of mass and
    // the inertia's weighting use it.
    out.volume = std::max(extent.x, 1e-3f) * std::max(extent.y, 1e-3f) * std::max(extent.z, 1e-3f);
    out.shape = std::move(hull);
}

void BuildMesh(const ShapeDesc& d, const Vec3& scale, BuiltShape& out, const std::string& who) {
    if (!d.points || !d.triangles || d.triangles->empty()) {
        Log::Warning(who + ": no triangles, so no shape");
        return;
    }
    // Bullet's mesh shape keeps a pointer to this triangle mesh, so the result must own it for as
    // long as the shape lives.
    out.mesh = std::make_unique<btTriangleMesh>(true, false);
    const auto& v = *d.points;
    const auto& t = *d.triangles;
    // Leftover indices that make no full triangle are dropped: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        out.mesh->addTriangle(ToBt(v[static_cast<size_t>(t[i])]), ToBt(v[static_cast<size_t>(t[i + 1])]),
                              ToBt(v[static_cast<size_t>(t[i + 2])]), false);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true, true);
    shape->setLocalScaling(ToBt(scale));
    out.shape = std::move(shape);
    out.concave = true;
}

void BuildHeightfield(const ShapeDesc& d, const Vec3& scale, BuiltShape& out, const std::string& who) {
    if (!d.heights || d.heights->empty() || d.columns < 2 || d.rows < 2) {
        Log::Warning(who + ": no heights, so no shape");
        return;
    }
    // Bullet reads the samples through a pointer into this copy, so it must outlive the shape and
    // never be resized.
    out.heights = *d.heights;
    auto [lo, hi] = std::minmax_element(out.heights.begin(), out.heights.end());
    float minH = *lo, maxH = *hi;
    if (maxH - minH < 1e-3f) maxH = minH + 1e-3f;  // a flat grid still needs a box around it
    auto shape = std::make_unique<btHeightfieldTerrainShape>(d.columns, d.rows, out.heights.data(), minH, maxH,
                                                             1, false);
    // Bullet's grid has a spacing of one unit, so the cell size goes into the horizontal scaling;
    // heights take scale.y alone.
    shape->setLocalScaling(btVector3(d.cellSize * scale.x, scale.y, d.cellSize * scale.z));
    shape->buildAccelerator();
    HeightBlocks& b = out.blocks;
    // Rounds up, so a partly filled last block still counts. Were Cells 8, 18 columns would make
    // 17 cells and (17 + 7) / 8 = 3 blocks.
    b.columns = (d.columns - 1 + HeightBlocks::Cells - 1) / HeightBlocks::Cells;
    b.rows = (d.rows - 1 + HeightBlocks::Cells - 1) / HeightBlocks::Cells;
    b.cell = btVector3(d.cellSize * scale.x, scale.y, d.cellSize * scale.z);
    // Starting at the lowest value lets samples below zero set a block's top. ClearAbove relies on
    // these tops being in scaled units.
    b.highest.assign(static_cast<size_t>(b.columns) * static_cast<size_t>(b.rows), -BT_LARGE_FLOAT);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.columns; ++c) {
            // A sample on a block's edge belongs to both blocks that share it.
            const float h = out.heights[static_cast<size_t>(r) * static_cast<size_t>(d.columns) + static_cast<size_t>(c)] * scale.y;
            // Were Cells 8, row 8 would run from 7 / 8 = 0 to 8 / 8 = 1 and so reach both blocks.
            // The clamps hold the first and last rows inside the grid.
            for (int br = std::max(0, (r - 1) / HeightBlocks::Cells); br <= std::min(b.rows - 1, r / HeightBlocks::Cells); ++br)
                for (int bc = std::max(0, (c - 1) / HeightBlocks::Cells); bc <= std::min(b.columns - 1, c / HeightBlocks::Cells); ++bc) {
                    float& top = b.highest[static_cast<size_t>(br) * static_cast<size_t>(b.columns) + static_cast<size_t>(bc)];
                    top = std::max(top, h);
                }
        }
    // Bullet centres the grid on its bounding box; ours starts at the object.
    out.offset = btVector3(0.5f * static_cast<float>(d.columns - 1) * d.cellSize * scale.x,
                           0.5f * (minH + maxH) * scale.y,
                           0.5f * static_cast<float>(d.rows - 1) * d.cellSize * scale.z);
    // Five columns with cell size 2 at scale 1 put the centre at x = 4. ClearAbove subtracts the
    // same offset to get back to the first sample.
    out.centroid = FromBt(out.offset);
    out.shape = std::move(shape);
    out.concave = true;
}

} // namespace

// A mirrored object gets the same shape as an unmirrored one, since a scale of -2 counts as 2.
BuiltShape BuildShape(const ShapeDesc& d, const Vec3& rawScale, const std::string& who) {
    BuiltShape out;
    Vec3 scale = Abs(rawScale);
    switch (d.kind) {
    case ShapeKind::Box: {
        Vec3 size = Scale(d.size, scale);
        // Bullet takes half extents, while the description holds full edge lengths.
        out.shape = std::make_unique<btBoxShape>(ToBt(size * 0.5f));
        out.volume = size.x * size.y * size.z;
        break;
    }
    case ShapeKind::Sphere: {
        // The largest scale wins, so the sphere is never too small for a stretched object: radius
        // 0.5 at scale (1, 3, 2) gives 1.5.
        float r = d.radius * MaxComponent(scale);
        out.shape = std::make_unique<btSphereShape>(r);
        out.volume = 4.0f / 3.0f * Pi * r * r * r;
        break;
    }
    case ShapeKind::Capsule: BuildCapsule(d, scale, out); break;
    case ShapeKind::Convex: BuildConvex(d, scale, out, who); break;
    case ShapeKind::Mesh: BuildMesh(d, scale, out, who); break;
    case ShapeKind::Heightfield: BuildHeightfield(d, scale, out, who); break;
    }
    return out;
}

// Scale is not part of the comparison, so equal descriptions may still have been built at
// different sizes. A differing dataVersion is enough to make two otherwise equal descriptions
// count as different.
bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.kind == b.kind && a.size == b.size && a.radius == b.radius && a.height == b.height &&
           a.axis == b.axis && a.points == b.points && a.triangles == b.triangles && a.heights == b.heights &&
           a.columns == b.columns && a.rows == b.rows && a.cellSize == b.cellSize &&
           a.dataVersion == b.dataVersion;
}

} // namespace af
