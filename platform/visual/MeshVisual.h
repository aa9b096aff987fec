#pragma once
// A procedural mesh the renderer draws at its object's transform. The game builds tanks, trees,
// houses and the ground from these; nothing here touches the GPU, so the headless build carries
// the same components and simply never draws them.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/TerrainMesh.h"

namespace af {

enum class MeshKind { Box, Cylinder, Sphere, Cone, Wedge, Heightfield, Triangles };

// Track links scrolled along the mesh's local Z. The game advances `frame` as the track moves
// (one link is `framesPerLink` frames), so the renderer needs no notion of speed.
struct TrackStripes {
    bool enabled = false;
    int links = 24;        // links along the whole length of the mesh
    int frame = 0;
    int framesPerLink = 4;
};

class MeshVisual : public Component {
public:
    MeshVisual();  // a 1 m box

    // Sizes are in metres along the object's local axes.
    void SetBox(const Vec3& size);
    void SetCylinder(float radius, float length, Axis axis = Axis::Y, int segments = 12);
    void SetSphere(float radius, int segments = 12);
    void SetCone(float radius, float height, int segments = 12);  // base below, apex above the centre
    void SetWedge(const Vec3& size);                               // slopes down towards +Z
    // Ground: drawn in chunks with levels of detail (Terrain()), built when first drawn, so a
    // headless run never pays for the triangles.
    void SetHeightfield(const HeightfieldDesc& desc);
    void SetTriangles(const std::vector<Vec3>& corners, const std::vector<Rgba>& triangleColors = {});
    // Shares an already built mesh (many trees, one crown).
    void SetMesh(std::shared_ptr<const MeshData> mesh, MeshKind kind = MeshKind::Triangles,
                 const Vec3& scale = Vec3::One());

    MeshKind Kind() const { return kind; }
    // Empty for a heightfield, which is drawn from Terrain() instead.
    const std::shared_ptr<const MeshData>& Mesh() const { return mesh; }
    // The chunked ground of a heightfield, built on the first call; null for other shapes.
    const std::shared_ptr<const TerrainMesh>& Terrain() const;
    // The unit mesh is stretched by this before the object's transform applies.
    const Vec3& ShapeScale() const { return shapeScale; }
    const HeightfieldDesc* Heightfield() const { return heightfieldSet ? &heightfield : nullptr; }

    Rgba color = Rgba::Bytes(150, 150, 150);
    bool castShadow = true;
    TrackStripes track;

private:
    MeshKind kind = MeshKind::Box;
    std::shared_ptr<const MeshData> mesh;
    Vec3 shapeScale = Vec3::One();
    HeightfieldDesc heightfield;
    bool heightfieldSet = false;
    mutable std::shared_ptr<const TerrainMesh> terrain;
};

} // namespace af
