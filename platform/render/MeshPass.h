#pragma once
// Draws every MeshVisual: one GPU copy per procedural shape (all boxes share one), instanced,
// culled against the view, and optionally a sun shadow map rendered from the casters. The
// ground (a heightfield's TerrainMesh) is drawn chunk by chunk, near to far and after
// everything else, each chunk culled on its own and at the level of detail its distance
// allows, in one multi-draw.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/FrameView.h"
#include "platform/render/GlProgram.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/TerrainMesh.h"

namespace af {

class Engine;
class MeshVisual;

struct MeshPassStats {
    int drawCalls = 0;
    int instances = 0;
    int culled = 0;
    long long triangles = 0;
    int cachedMeshes = 0;
    int terrainChunks = 0;  // drawn (not culled), over every heightfield
    long long terrainTriangles = 0;
};

class MeshPass {
public:
    MeshPass() = default;
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    bool Init(bool es, std::string* error);
    // `shadowMapSize` 0 turns shadows off (and frees the map).
    bool SetShadowMapSize(int size, std::string* error);
    bool ShadowsOn() const { return shadowSize > 0; }
    float shadowDistance = 110;  // metres in front of the camera that get shadows
    TerrainDetail terrainDetail;

    void Collect(Engine& engine, const FrameView& view);
    void DrawShadows(const FrameView& view);  // binds its own framebuffer; restore after
    void Draw(const FrameView& view);
    const MeshPassStats& Stats() const { return stats; }

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vertices = 0;
        GLsizei vertexCount = 0;
        glm::vec3 centre{0};
        float radius = 0;
    };
    struct Instance {
        float model[16];
        float normal[9];
        float tint[4];
        float track[4];
    };
    struct Frustum {
        glm::vec4 planes[6];
    };
    struct Ranges {
        std::vector<GLint> first;
        std::vector<GLsizei> count;
        void Add(const TerrainRange& range);
        void Clear() { first.clear(), count.clear(); }
    };
    struct TerrainDraw {
        GpuMesh* mesh = nullptr;
        size_t instance = 0;  // in the instance buffer
        Ranges visible, visibleSkirts;  // the skirts go without back-face culling
        Ranges casters, casterSkirts;
    };
    struct Group {
        GpuMesh* mesh = nullptr;
        bool tracked = false;  // its instances scroll the track pattern
        std::vector<Instance> visible;
        std::vector<Instance> casters;
        size_t visibleOffset = 0;
        size_t casterOffset = 0;
    };

    bool BuildPrograms(bool shadows, std::string* error);
    GpuMesh* Upload(const MeshVisual& visual);
    GpuMesh* UploadTerrain(const std::shared_ptr<const TerrainMesh>& terrain);
    std::unique_ptr<GpuMesh> CreateGpuMesh(const std::vector<MeshVertex>& vertices, const Vec3& lo, const Vec3& hi);
    std::unique_ptr<GpuMesh> CreateGroundMesh(const std::vector<MeshVertex>& vertices);
    Instance MakeInstance(const MeshVisual& visual, const glm::mat4& model) const;
    void CollectTerrain(const MeshVisual& visual, const TerrainMesh& terrain, const glm::mat4& model,
                        const FrameView& view, const Frustum& camera, const Frustum& light, TerrainDraw& draw);
    void DrawRanges(const Ranges& ranges);
    void DestroyGpuMesh(GpuMesh& mesh);
    void BindInstances(size_t firstInstance);
    GlProgram& UseProgram(bool tracked, const FrameView& view);
    void UpdateLightMatrix(const FrameView& view);
    void SweepUnusedMeshes();

    bool es = false;
    GlProgram programs[2][2];  // [shadows][track pattern]
    GlProgram depthProgram;
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;
    GLuint trackTexture = 0;
    GLuint shadowTexture = 0;
    GLuint shadowFramebuffer = 0;
    int shadowSize = 0;
    glm::mat4 lightViewProjection{1};

    std::unordered_map<std::string, std::unique_ptr<GpuMesh>> keyed;
    struct Unique {
        std::weak_ptr<const MeshData> data;
        std::unique_ptr<GpuMesh> gpu;
    };
    std::unordered_map<const MeshData*, Unique> unique;
    struct UniqueTerrain {
        std::weak_ptr<const TerrainMesh> data;
        std::unique_ptr<GpuMesh> gpu;
    };
    std::unordered_map<const TerrainMesh*, UniqueTerrain> terrains;
    std::vector<TerrainDraw> terrainDraws;
    std::vector<Instance> terrainInstances;
    std::vector<int> chunkLevels;
    std::vector<std::pair<float, size_t>> chunkOrder;
    std::vector<Group> groups;
    std::unordered_map<GpuMesh*, size_t> groupOf[2];  // [tracked]
    std::vector<Instance> staging;
    MeshPassStats stats;
    int framesSinceSweep = 0;
};

// World matrix of an object from its local transforms, parents included.
glm::mat4 WorldMatrix(const class Object& object);

} // namespace af
