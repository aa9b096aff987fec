/*
 * Tests the mesh builders on the triangles they return, without drawing: unit shapes for the
 * direction of their faces and for their bounds, height fields against their height function, and
 * loose triangles for what gets filtered out. Vertices come as a plain list with no shared
 * indices, so triangle t owns vertices 3t to 3t + 2, and the helpers rely on that. The last test
 * goes one level up, to MeshVisual, which pairs a shared unit shape with a scale of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/MeshVisual.h"

namespace {

using af::Vec3;

Vec3 Centroid(const af::MeshData& m, size_t t) {
    return (m.vertices[t * 3].position + m.vertices[t * 3 + 1].position + m.vertices[t * 3 + 2].position) / 3.0f;
}

// Every face of a convex shape must face away from a point inside it, or back-face culling
// would hide it. Also checks the stored normal agrees with the winding.
void ExpectOutwardAndConsistent(const af::MeshData& m, const char* what, Vec3 inside = {}) {
    // Without this an empty mesh would pass, since the loop below would check nothing.
    ASSERT_GT(m.TriangleCount(), 0u) << what;
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        const auto& a = m.vertices[t * 3];
        const auto& b = m.vertices[t * 3 + 1];
        const auto& c = m.vertices[t * 3 + 2];
        Vec3 wound = af::Cross(b.position - a.position, c.position - a.position).Normalized();
        // Both vectors have unit length, so a dot product of 1 means the same direction. The first
        // corner's normal stands for the face.
        EXPECT_NEAR(af::Dot(wound, a.normal), 1.0f, 1e-4f) << what << " triangle " << t;
        EXPECT_GT(af::Dot(a.normal, Centroid(m, t) - inside), 0.0f) << what << " triangle " << t << " faces inwards";
    }
}

void ExpectUnitBounds(const af::MeshData& m, const char* what) {
    for (float v : {m.boundsMin.x, m.boundsMin.y, m.boundsMin.z}) EXPECT_NEAR(v, -0.5f, 1e-5f) << what;
    for (float v : {m.boundsMax.x, m.boundsMax.y, m.boundsMax.z}) EXPECT_NEAR(v, 0.5f, 1e-5f) << what;
}

TEST(UnitShapes, FaceOutwardsAndFillTheUnitCube) {
    ExpectOutwardAndConsistent(*af::BuildBoxMesh(), "box");
    ExpectUnitBounds(*af::BuildBoxMesh(), "box");
    for (af::Axis axis : {af::Axis::X, af::Axis::Y, af::Axis::Z}) {
        auto cylinder = af::BuildCylinderMesh(axis, 16);  // 16 segments reach +-0.5 on both round axes
        ExpectOutwardAndConsistent(*cylinder, "cylinder");
        ExpectUnitBounds(*cylinder, "cylinder");
    }
    ExpectOutwardAndConsistent(*af::BuildSphereMesh(12), "sphere");
    ExpectUnitBounds(*af::BuildSphereMesh(12), "sphere");
    ExpectOutwardAndConsistent(*af::BuildConeMesh(12), "cone");
    // The default inside point, the origin, would lie on the slope itself, where the distance is 0
    // and the check fails. A point lower and further back is within the solid.
    ExpectOutwardAndConsistent(*af::BuildWedgeMesh(), "wedge", {0, -0.2f, -0.2f});
    ExpectUnitBounds(*af::BuildWedgeMesh(), "wedge");
}

TEST(UnitShapes, CylinderRunsAlongItsAxis) {
    // The length axis carries the flat caps: their normals point along it.
    auto m = af::BuildCylinderMesh(af::Axis::X, 8);
    int caps = 0;
    // Normals on the round side are perpendicular to the axis, so their x is 0 and only cap
    // vertices are counted: two caps of 8 triangles with 3 corners each, 48 in all.
    for (const auto& v : m->vertices)
        if (std::fabs(std::fabs(v.normal.x) - 1) < 1e-5f) ++caps;
    EXPECT_EQ(caps, 2 * 8 * 3);
    EXPECT_EQ(m->key, "cylinder:x:8");
    EXPECT_EQ(af::BuildCylinderMesh(af::Axis::Y, 1)->key, "cylinder:y:3");  // clamped, and named so
}

TEST(UnitShapes, WedgeSlopesDownTowardsForward) {
    auto m = af::BuildWedgeMesh();
    // Shows that the loop met an upward face at all; without one its check would not run and the
    // test would prove nothing.
    bool sawSlope = false;
    for (const auto& v : m->vertices)
        if (v.normal.y > 0.1f) {
            EXPECT_GT(v.normal.z, 0.1f);  // the slope faces up and forward
            sawSlope = true;
        }
    EXPECT_TRUE(sawSlope);
}

TEST(Heightfield, CoversItsExtentWithTwoTrianglesPerCell) {
    af::HeightfieldDesc d;
    d.sizeX = 200;
    d.sizeZ = 80;
    d.resolution = 10;
    d.height = [](float x, float z) { return 0.01f * x + 0.02f * z; };
    auto m = af::BuildHeightfieldMesh(d);
    EXPECT_EQ(m->TriangleCount(), 10u * 10u * 2u);
    EXPECT_FLOAT_EQ(m->boundsMin.x, -100);
    EXPECT_FLOAT_EQ(m->boundsMax.x, 100);
    EXPECT_FLOAT_EQ(m->boundsMin.z, -40);
    EXPECT_FLOAT_EQ(m->boundsMax.z, 40);
    // The height is linear, so its extremes lie at the corners: 0.01 × 100 gives 1 and 0.02 × 40
    // gives 0.8, hence -1.8 to 1.8.
    EXPECT_NEAR(m->boundsMin.y, -1.0f - 0.8f, 1e-4f);
    EXPECT_NEAR(m->boundsMax.y, 1.0f + 0.8f, 1e-4f);
}

TEST(Heightfield, NormalsAreThoseOfTheSurface) {
    af::HeightfieldDesc d;
    d.resolution = 8;
    d.height = [](float x, float) { return 0.5f * x; };  // rises towards +X
    auto m = af::BuildHeightfieldMesh(d);
    // A surface y = h(x, z) has the normal (-dh/dx, 1, -dh/dz) before normalising. The slope is
    // the same everywhere, so the vertices at the border must agree with those inside.
    Vec3 expected = Vec3{-0.5f, 1, 0}.Normalized();
    for (const auto& v : m->vertices) {
        EXPECT_NEAR(v.normal.x, expected.x, 1e-4f);
        EXPECT_NEAR(v.normal.y, expected.y, 1e-4f);
        EXPECT_NEAR(v.normal.z, expected.z, 1e-4f);
    }
}

TEST(Heightfield, ColoursFollowHeightBandsAndSteepness) {
    af::HeightfieldDesc d;
    d.sizeX = d.sizeZ = 100;
    d.resolution = 20;
    // Jitter would vary the colours, and the comparisons below are exact.
    d.jitter = 0;
    // Flat low ground at x < 0, flat high ground at x > 10, a cliff between.
    d.height = [](float x, float) { return x < 0 ? 0.0f : x > 10 ? 20.0f : 2.0f * x; };
    af::Rgba low{0, 1, 0}, high{1, 1, 1};
    // Each band's number is its upper height limit: ground at 0 falls in the first band, up to 5,
    // and ground at 20 in the second, up to 100.
    d.bands = {{5, low}, {100, high}};
    d.steepColor = {0.5f, 0.4f, 0.3f};
    auto m = af::BuildHeightfieldMesh(d);
    int lows = 0, highs = 0, rocks = 0;
    for (size_t t = 0; t < m->TriangleCount(); ++t) {
        const auto& v = m->vertices[t * 3];
        Vec3 c = Centroid(*m, t);
        // The cliff climbs 2 m per metre, so the y of its normal is 1/√5, about 0.45, against 1 on
        // flat ground; 0.6 tells them apart. Steepness is tested first because it overrides the
        // height bands.
        if (v.normal.y < 0.6f) {
            EXPECT_EQ(v.color, d.steepColor);
            ++rocks;
        } else if (c.x < -1) {
            EXPECT_EQ(v.color, low);
            ++lows;
        } else if (c.x > 11) {
            EXPECT_EQ(v.color, high);
            ++highs;
        }
    }
    // Each of the three branches must have been entered, or its colour was not checked.
    EXPECT_GT(lows, 0);
    EXPECT_GT(highs, 0);
    EXPECT_GT(rocks, 0);
}

TEST(Heightfield, BadInputGivesAFiniteMesh) {
    af::HeightfieldDesc d;
    d.sizeX = -5;
    d.sizeZ = std::numeric_limits<float>::quiet_NaN();
    d.resolution = 0;
    d.height = [](float, float) { return std::numeric_limits<float>::infinity(); };
    auto m = af::BuildHeightfieldMesh(d);
    // Two triangles are a single cell: a resolution of 0 is raised to 1.
    EXPECT_EQ(m->TriangleCount(), 2u);
    for (const auto& v : m->vertices) {
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
        // An infinite height is replaced by 0, here and in SampleHeight below.
        EXPECT_FLOAT_EQ(v.position.y, 0);
    }
    EXPECT_FLOAT_EQ(af::SampleHeight(d, 1, 1), 0);
}

TEST(Heightfield, SampleHeightClampsToTheExtent) {
    af::HeightfieldDesc d;
    d.sizeX = d.sizeZ = 10;
    d.height = [](float x, float z) { return x + 100 * z; };
    EXPECT_FLOAT_EQ(af::SampleHeight(d, 2, 1), 102);
    // A size of 10 spans -5 to 5, so (50, -50) is read as (5, -5), giving 5 - 500 = -495.
    EXPECT_FLOAT_EQ(af::SampleHeight(d, 50, -50), 5 - 500);
}

TEST(TriangleMesh, DropsDegenerateAndNonFiniteTriangles) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec3> corners = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0},   // fine
                                 {0, 0, 0}, {1, 1, 1}, {2, 2, 2},   // a line
                                 {0, 0, 0}, {nan, 0, 0}, {1, 0, 0}, // broken
                                 {5, 5, 5}};                        // incomplete
    // One colour per whole triangle, not per corner. The survivor must keep its own, red.
    std::vector<af::Rgba> colors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    auto m = af::BuildTriangleMesh(corners, colors);
    ASSERT_EQ(m->TriangleCount(), 1u);
    EXPECT_EQ(m->vertices[0].color, (af::Rgba{1, 0, 0}));
    EXPECT_TRUE(m->key.empty());
}

TEST(MeshVisual, SizesScaleTheSharedUnitShape) {
    af::Engine engine;
    auto* a = engine.CreateObject("a")->AddComponent<af::MeshVisual>();
    auto* b = engine.CreateObject("b")->AddComponent<af::MeshVisual>();
    a->SetBox({2, 3, 4});
    b->SetBox({-1, 1, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(a->ShapeScale(), (Vec3{2, 3, 4}));
    // Neither the negative size nor the NaN gets through to the scale; both end up as 1.
    EXPECT_EQ(b->ShapeScale(), (Vec3{1, 1, 1}));  // no inside-out boxes
    // Boxes of different sizes have the same key, because the size lives in the scale and not in
    // the mesh.
    EXPECT_EQ(a->Mesh()->key, b->Mesh()->key);

    a->SetCylinder(0.5f, 6, af::Axis::Z);
    // The scale holds full widths: a radius of 0.5 becomes 1 on the two round axes, and the length
    // of 6 goes on Z. The cone below doubles its radius of 2 in the same way, with its height on
    // Y.
    EXPECT_EQ(a->ShapeScale(), (Vec3{1, 1, 6}));
    a->SetCone(2, 5);
    EXPECT_EQ(a->ShapeScale(), (Vec3{4, 5, 4}));
    EXPECT_EQ(a->Kind(), af::MeshKind::Cone);
    EXPECT_EQ(a->Heightfield(), nullptr);

    af::HeightfieldDesc ground;
    ground.resolution = 4;
    a->SetHeightfield(ground);
    ASSERT_NE(a->Heightfield(), nullptr);
    EXPECT_FALSE(a->castShadow);
    // A height field is built in its own dimensions, so the scale of the cone set before must not
    // linger.
    EXPECT_EQ(a->ShapeScale(), Vec3::One());
}

} // namespace
