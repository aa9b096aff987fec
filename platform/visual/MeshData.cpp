/*
 * Builds the vertex lists for the unit shapes, heightfields and custom triangles. The shapes and
 * custom triangles pass through AddTriangle, which derives the face normal from the corner order,
 * while heightfields take ready-made triangles from the cell code, which in turn calls back into
 * SampleHeight. The bounds are not kept up while vertices are added, so each builder ends with
 * ComputeBounds.
 */
#include "platform/visual/MeshData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/visual/HeightfieldCells.h"

namespace af {
namespace {

void AddTriangle(MeshData& mesh, const Vec3& a, const Vec3& b, const Vec3& c, const Rgba& color) {
    Vec3 n = Cross(b - a, c - a).Normalized();
    if (n.SquaredLength() == 0) return;  // degenerate: nothing to light, nothing to see
    mesh.vertices.push_back({a, n, color});
    mesh.vertices.push_back({b, n, color});
    mesh.vertices.push_back({c, n, color});
}

// The corners must run round the outline, counter-clockwise seen from the front, because the quad
// is cut from a to c. Each half gets its own normal, so they match only if the quad is flat.
void AddQuad(MeshData& mesh, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    AddTriangle(mesh, a, b, c, {});
    AddTriangle(mesh, a, c, d, {});
}

void ComputeBounds(MeshData& mesh) {
    // An empty mesh keeps its initial bounds, which describe nothing, so check for vertices before
    // using them.
    if (mesh.vertices.empty()) return;
    Vec3 lo = mesh.vertices[0].position, hi = lo;
    for (const auto& v : mesh.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    mesh.boundsMin = lo;
    mesh.boundsMax = hi;
}

// Builds along +Y and then turns the result so that +Y becomes the requested axis.
Vec3 FromYAxis(const Vec3& p, Axis axis) {
    switch (axis) {
    // Both cases are true rotations, with a sign change as well as a swap. A bare swap of two axes
    // would mirror the shape and turn its faces inward.
    case Axis::X: return {p.y, -p.x, p.z};
    case Axis::Z: return {p.x, -p.z, p.y};
    case Axis::Y: break;
    }
    return p;
}

// The name goes into the cylinder's key, so it must differ for each axis, or cylinders lying
// different ways would count as the same shape.
const char* AxisName(Axis axis) {
    switch (axis) {
    case Axis::X: return "x";
    case Axis::Z: return "z";
    case Axis::Y: break;
    }
    return "y";
}

} // namespace

std::shared_ptr<MeshData> BuildBoxMesh() {
    auto mesh = std::make_shared<MeshData>();
    mesh->key = "box";
    const float h = 0.5f;
    Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    AddQuad(*mesh, p[4], p[5], p[6], p[7]);  // +Z
    AddQuad(*mesh, p[1], p[0], p[3], p[2]);  // -Z
    AddQuad(*mesh, p[5], p[1], p[2], p[6]);  // +X
    AddQuad(*mesh, p[0], p[4], p[7], p[3]);  // -X
    AddQuad(*mesh, p[7], p[6], p[2], p[3]);  // +Y
    AddQuad(*mesh, p[0], p[1], p[5], p[4]);  // -Y
    ComputeBounds(*mesh);
    return mesh;
}

std::shared_ptr<MeshData> BuildCylinderMesh(Axis axis, int segments) {
    // Clamping comes before the key is made, so requests for 200 and 128 segments get the same key
    // and the same shape.
    segments = std::clamp(segments, 3, 128);
    auto mesh = std::make_shared<MeshData>();
    mesh->key = std::string("cylinder:") + AxisName(axis) + ":" + std::to_string(segments);
    auto ring = [&](int i, float y) {
        float a = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        return FromYAxis({0.5f * std::sin(a), y, 0.5f * std::cos(a)}, axis);
    };
    Vec3 top = FromYAxis({0, 0.5f, 0}, axis), bottom = FromYAxis({0, -0.5f, 0}, axis);
    for (int i = 0; i < segments; ++i) {
        // Angles grow from +Z toward +X, so this order faces the side outward. The bottom cap
        // below takes b1 before b0 to face down.
        Vec3 b0 = ring(i, -0.5f), b1 = ring(i + 1, -0.5f), t0 = ring(i, 0.5f), t1 = ring(i + 1, 0.5f);
        AddQuad(*mesh, b0, b1, t1, t0);
        AddTriangle(*mesh, top, t0, t1, {});
        AddTriangle(*mesh, bottom, b1, b0, {});
    }
    ComputeBounds(*mesh);
    return mesh;
}

std::shared_ptr<MeshData> BuildSphereMesh(int segments) {
    segments = std::clamp(segments, 4, 128);
    int rings = std::max(2, segments / 2);
    auto mesh = std::make_shared<MeshData>();
    mesh->key = "sphere:" + std::to_string(segments);
    auto at = [&](int i, int j) {
        float lon = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        float lat = Pi * static_cast<float>(j) / static_cast<float>(rings);
        return Vec3{0.5f * std::sin(lat) * std::sin(lon), 0.5f * std::cos(lat), 0.5f * std::sin(lat) * std::cos(lon)};
    };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // At the top pole a and b coincide, and at the bottom pole c and d do, so those rows
            // need one triangle per segment. The bottom is tested by row because sin(Pi) is not
            // exactly 0 in floating point and a thin sliver could pass the zero-normal check. With
            // 12 segments and 6 rings this makes 120 triangles.
            if (j > 0) AddTriangle(*mesh, a, d, b, {});
            if (j < rings - 1) AddTriangle(*mesh, b, d, c, {});
        }
    ComputeBounds(*mesh);
    return mesh;
}

std::shared_ptr<MeshData> BuildConeMesh(int segments) {
    segments = std::clamp(segments, 3, 128);
    auto mesh = std::make_shared<MeshData>();
    mesh->key = "cone:" + std::to_string(segments);
    Vec3 apex{0, 0.5f, 0}, centre{0, -0.5f, 0};
    auto ring = [&](int i) {
        float a = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        return Vec3{0.5f * std::sin(a), -0.5f, 0.5f * std::cos(a)};
    };
    for (int i = 0; i < segments; ++i) {
        AddTriangle(*mesh, ring(i), ring(i + 1), apex, {});
        // The base runs the other way round from the side, so that its normal points down.
        AddTriangle(*mesh, centre, ring(i + 1), ring(i), {});
    }
    ComputeBounds(*mesh);
    return mesh;
}

std::shared_ptr<MeshData> BuildWedgeMesh() {
    auto mesh = std::make_shared<MeshData>();
    mesh->key = "wedge";
    const float h = 0.5f;
    Vec3 bl{-h, -h, -h}, br{h, -h, -h}, fl{-h, -h, h}, fr{h, -h, h}, tl{-h, h, -h}, tr{h, h, -h};
    AddQuad(*mesh, br, bl, tl, tr);    // back
    AddQuad(*mesh, bl, br, fr, fl);    // bottom
    AddQuad(*mesh, fl, fr, tr, tl);    // slope
    AddTriangle(*mesh, fr, br, tr, {});  // right side
    AddTriangle(*mesh, bl, fl, tl, {});  // left side
    ComputeBounds(*mesh);
    return mesh;
}

float SampleHeight(const HeightfieldDesc& desc, float x, float z) {
    if (!desc.height) return 0;
    // The absolute value keeps the lower limit at or below the upper one, as std::clamp requires.
    // With a size of 100, x = 80 reads the height at the edge, x = 50.
    float hx = std::fabs(desc.sizeX) * 0.5f, hz = std::fabs(desc.sizeZ) * 0.5f;
    float y = desc.height(std::clamp(x, -hx, hx), std::clamp(z, -hz, hz));
    return std::isfinite(y) ? y : 0.0f;
}

std::shared_ptr<MeshData> BuildHeightfieldMesh(const HeightfieldDesc& desc) {
    auto mesh = std::make_shared<MeshData>();
    const HeightGrid grid = SampleHeightGrid(desc);
    const int n = grid.cells;
    // Two triangles of three vertices per cell is the upper limit, 24576 for 64 cells a side;
    // degenerate triangles are left out.
    mesh->vertices.reserve(static_cast<size_t>(n) * static_cast<size_t>(n) * 6);
    // The parity of i + j alternates the cut like a chessboard, so cells sharing an edge have
    // opposite diagonals.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            for (const CellTriangle& t : ShadeCell(desc, grid, i, j, i + 1, j + 1, (i + j) % 2 == 0, HashCell(i, j)))
                AppendTriangle(mesh->vertices, t);
    ComputeBounds(*mesh);
    return mesh;
}

std::shared_ptr<MeshData> BuildTriangleMesh(const std::vector<Vec3>& corners,
                                            const std::vector<Rgba>& triangleColors) {
    auto mesh = std::make_shared<MeshData>();
    size_t count = corners.size() / 3;
    // A colour list of any other length is ignored as a whole, and the triangles get the default
    // colour.
    bool colored = triangleColors.size() == count;
    for (size_t t = 0; t < count; ++t) {
        const Vec3& a = corners[t * 3];
        const Vec3& b = corners[t * 3 + 1];
        const Vec3& c = corners[t * 3 + 2];
        bool finite = true;
        for (const Vec3* p : {&a, &b, &c})
            finite = finite && std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z);
        // Colours are looked up by input index, so a skipped triangle does not shift the colours
        // of those after it.
        if (finite) AddTriangle(*mesh, a, b, c, colored ? triangleColors[t] : Rgba{});
    }
    ComputeBounds(*mesh);
    return mesh;
}

} // namespace af
