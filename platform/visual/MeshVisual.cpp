/*
 * Holds one shape at a time, and each setter replaces it through SetMesh. Box, cylinder, sphere,
 * cone and wedge keep a unit mesh and put their size in the shape scale. A heightfield stores only
 * its description, and its terrain is built when Terrain is first called.
 */
#include "platform/visual/MeshVisual.h"

#include <algorithm>
#include <cmath>

namespace af {
namespace {

// Negative or non-finite sizes would turn meshes inside out; they become tiny instead.
float Dimension(float v) { return std::isfinite(v) ? std::max(std::fabs(v), 1e-4f) : 1.0f; }
// Each component is treated alone: (-2, 0, NaN) becomes (2, 0.0001, 1).
Vec3 Dimensions(const Vec3& v) { return {Dimension(v.x), Dimension(v.y), Dimension(v.z)}; }

Vec3 AxisScale(Axis axis, float diameter, float length) {
    switch (axis) {
    case Axis::X: return {length, diameter, diameter};
    case Axis::Z: return {diameter, diameter, length};
    case Axis::Y: break;
    }
    return {diameter, length, diameter};
}

} // namespace

MeshVisual::MeshVisual() { SetBox(Vec3::One()); }

void MeshVisual::SetBox(const Vec3& size) { SetMesh(BuildBoxMesh(), MeshKind::Box, Dimensions(size)); }

void MeshVisual::SetCylinder(float radius, float length, Axis axis, int segments) {
    // The unit mesh has a diameter of 1, so the radius is doubled: radius 0.4 and length 3 along X
    // scale by (3, 0.8, 0.8).
    SetMesh(BuildCylinderMesh(axis, segments), MeshKind::Cylinder,
            AxisScale(axis, Dimension(radius) * 2, Dimension(length)));
}

void MeshVisual::SetSphere(float radius, int segments) {
    float d = Dimension(radius) * 2;
    SetMesh(BuildSphereMesh(segments), MeshKind::Sphere, {d, d, d});
}

void MeshVisual::SetCone(float radius, float height, int segments) {
    float d = Dimension(radius) * 2;
    SetMesh(BuildConeMesh(segments), MeshKind::Cone, {d, Dimension(height), d});
}

void MeshVisual::SetWedge(const Vec3& size) { SetMesh(BuildWedgeMesh(), MeshKind::Wedge, Dimensions(size)); }

void MeshVisual::SetHeightfield(const HeightfieldDesc& desc) {
    // This must come first, since SetMesh clears the heightfield fields filled in below.
    SetMesh(nullptr, MeshKind::Heightfield);
    heightfield = desc;
    heightfieldSet = true;
    castShadow = false;  // the ground only receives; it would shadow itself into stripes
}

const std::shared_ptr<const TerrainMesh>& MeshVisual::Terrain() const {
    // The result is kept until the next SetMesh; without a heightfield the pointer stays null.
    if (!terrain && heightfieldSet) terrain = BuildTerrainMesh(heightfield);
    return terrain;
}

void MeshVisual::SetTriangles(const std::vector<Vec3>& corners, const std::vector<Rgba>& triangleColors) {
    SetMesh(BuildTriangleMesh(corners, triangleColors), MeshKind::Triangles);
}

void MeshVisual::SetMesh(std::shared_ptr<const MeshData> newMesh, MeshKind newKind, const Vec3& scale) {
    // A null mesh is replaced by an empty one, so the pointer held is not null.
    mesh = newMesh ? std::move(newMesh) : BuildTriangleMesh({});
    kind = newKind;
    shapeScale = scale;
    heightfield = {};
    heightfieldSet = false;
    terrain.reset();
}

} // namespace af
