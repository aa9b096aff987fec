#pragma once
// Flat-shaded triangle meshes built from procedural shapes. Every triangle has its own three
// vertices carrying the face normal, which is what gives the low-poly look; colours are per
// vertex so a heightfield can bake its height bands in.
//
// Unit shapes (box, cylinder, sphere, cone, wedge) are centred on the origin and fit in a 1 m
// cube; a MeshVisual scales them to size, so one GPU copy serves every box in the scene. Their
// `key` names the shape ("cylinder:y:12") for that sharing; heightfields and custom triangles
// have an empty key and are shared only through their MeshData pointer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/visual/Rgba.h"

namespace af {

enum class Axis { X, Y, Z };

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Rgba color;
};

struct MeshData {
    std::string key;
    std::vector<MeshVertex> vertices;  // three per triangle
    Vec3 boundsMin;
    Vec3 boundsMax;

    size_t TriangleCount() const { return vertices.size() / 3; }
};

// A colour for the terrain below a height (metres, in the heightfield's own space).
struct HeightBand {
    float upTo = 0;
    Rgba color;
};

struct HeightfieldDesc {
    float sizeX = 100;    // metres, centred on the object
    float sizeZ = 100;
    int resolution = 64;  // cells along each side, 1..1024
    // Local (x, z) to local height. Empty means flat; non-finite results count as 0.
    std::function<float(float x, float z)> height;
    // Ascending by `upTo`; the last band covers everything above. Empty: one grass colour.
    std::vector<HeightBand> bands;
    // Triangles steeper than this (1 - normal.y) take the rock colour.
    float steepness = 0.35f;
    Rgba steepColor = Rgba::Bytes(118, 110, 98);
    // Brightness varies a little from triangle to triangle, the hand-painted low-poly look.
    float jitter = 0.05f;
    // Smooth ground instead of facets: every corner of the grid carries the surface's own
    // normal and its own colour (the bands blended over `bandBlend` metres, rock blended in by
    // slope, patches of drier and lusher grass `patchSize` metres across, `jitter` of brightness
    // per corner), so the light and the colour run across the triangles and their edges do not
    // show. The same corners at every level of the chunked ground, so its seams stay unseen.
    bool smooth = false;
    float bandBlend = 1.5f;
    float patchSize = 45;
    float patchiness = 0.22f;  // how strongly the patches tint toward dry grass and lighten
};

std::shared_ptr<MeshData> BuildBoxMesh();
// `segments` is clamped to 3..128; the axis is the cylinder's length.
std::shared_ptr<MeshData> BuildCylinderMesh(Axis axis, int segments);
// `segments` around the equator (clamped to 4..128), half as many rings.
std::shared_ptr<MeshData> BuildSphereMesh(int segments);
// Base at y = -0.5, apex at y = +0.5.
std::shared_ptr<MeshData> BuildConeMesh(int segments);
// A ramp: full-height back face at z = -0.5 sloping down to the front edge at z = +0.5.
std::shared_ptr<MeshData> BuildWedgeMesh();
std::shared_ptr<MeshData> BuildHeightfieldMesh(const HeightfieldDesc& desc);
// Every three corners make a triangle (a trailing one or two are ignored), counter-clockwise
// seen from the front. `triangleColors` is either empty or one per triangle.
std::shared_ptr<MeshData> BuildTriangleMesh(const std::vector<Vec3>& corners,
                                            const std::vector<Rgba>& triangleColors = {});

// The height function of a heightfield with the same rules the mesh uses (clamped to its
// extent, non-finite as 0), so the game can put things on the ground it sees.
float SampleHeight(const HeightfieldDesc& desc, float x, float z);

} // namespace af
