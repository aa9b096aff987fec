/*
 * Gathers each frame's visible and shadow-casting meshes on the CPU, packs their per-instance data
 * into one buffer, and issues the GL draws that read it. Init comes first, then per frame Collect,
 * DrawShadows and Draw: the two draw steps walk the groups, terrain draws and buffer offsets
 * Collect left behind, so neither works on its own. GPU meshes are cached across frames by key or
 * by address. The shadow size doubles as the on/off switch, picking the shader variant and
 * deciding whether casters are gathered. Everything here needs the GL context current.
 */
#include "platform/render/MeshPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Engine.h"
#include "platform/render/Shaders.h"
#include "platform/visual/MeshVisual.h"

namespace af {
namespace {

// Texture units are named once because two places must agree: the sampler uniforms set in
// BuildPrograms and the glActiveTexture calls in Draw.
constexpr GLuint TrackUnit = 0;
constexpr GLuint ShadowUnit = 1;

// Takes the six clip planes straight from a view-projection matrix. A point is inside when -w <= x
// <= w, and likewise for y and z, so each plane is the w row plus or minus another row, with its
// positive side inward. The planes are not normalised; SphereInside allows for that. It is a
// template because MeshPass's Frustum is private and cannot be named out here.
template <typename Frustum>
Frustum FrustumPlanes(const glm::mat4& m) {
    // glm stores columns, so a row has to be gathered across the four of them.
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Frustum out;
    out.planes[0] = row(3) + row(0);
    out.planes[1] = row(3) - row(0);
    out.planes[2] = row(3) + row(1);
    out.planes[3] = row(3) - row(1);
    out.planes[4] = row(3) + row(2);
    out.planes[5] = row(3) - row(2);
    return out;
}

// False only when the sphere lies wholly behind one plane, so a sphere near a corner of the
// frustum can pass while being outside; that costs a draw but loses nothing. With the plane
// (1,0,0,1), meaning x >= -1, and radius 1, a centre at x = -3 gives -2 < -1 and is rejected,
// while x = -1.5 gives -0.5 and is kept.
template <typename Frustum>
bool SphereInside(const Frustum& frustum, const glm::vec3& c, float r) {
    for (const auto& p : frustum.planes) {
        // Scaling the radius by the normal's length gives the same answer as normalising the
        // plane, without a division.
        float len = glm::length(glm::vec3(p));
        if (glm::dot(glm::vec3(p), c) + p.w < -r * len) return false;
    }
    return true;
}

// The longest of the model's three axis columns, used to scale bounding radii. A mesh of radius 2
// under a scale of (1, 3, 1) is culled with radius 6.
float Stretch(const glm::mat4& model) {
    return std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
}

glm::vec3 G(const Vec3& v) { return {v.x, v.y, v.z}; }

// Link plates with a dark gap between them and a guide horn down the middle: enough to read as
// a track when it scrolls.
std::vector<unsigned char> TrackPattern(int size) {
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampled at texel centres. At size 32 the dark gap takes rows 0 to 5, since 5.5/32 =
            // 0.172 is under 0.18 and 6.5/32 = 0.203 is not.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            float value = v < 0.18f ? 0.32f : 0.95f;
            if (v > 0.45f && v < 0.55f) value = 0.7f;              // a grouser across the plate
            // Tested last so that the horn overwrites the grouser where they cross, while the v
            // test keeps it out of the gap.
            if (std::fabs(u - 0.5f) < 0.06f && v >= 0.18f) value = 0.6f;  // guide horn
            pixels[static_cast<size_t>(y) * size + x] = static_cast<unsigned char>(value * 255);
        }
    return pixels;
}

void Store(float* out, const glm::mat4& m) { std::copy_n(glm::value_ptr(m), 16, out); }

} // namespace

// Scale applies first, then rotation, then translation, and the parent's matrix goes on the left.
// The recursion walks to the root on every call and caches nothing, so the cost grows with the
// depth of the hierarchy.
glm::mat4 WorldMatrix(const Object& object) {
    const Quat& q = object.localRotation;
    glm::mat4 local = glm::translate(glm::mat4(1), {object.localPosition.x, object.localPosition.y, object.localPosition.z}) *
                      glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z)) *
                      glm::scale(glm::mat4(1), {object.localScale.x, object.localScale.y, object.localScale.z});
    return object.Parent() ? WorldMatrix(*object.Parent()) * local : local;
}

// Deletes GL objects, so the context must still be current. The shader programs go afterwards with
// their own destructors.
MeshPass::~MeshPass() {
    for (auto& [key, mesh] : keyed) DestroyGpuMesh(*mesh);
    for (auto& [ptr, entry] : unique) DestroyGpuMesh(*entry.gpu);
    for (auto& [ptr, entry] : terrains) DestroyGpuMesh(*entry.gpu);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    if (trackTexture) glDeleteTextures(1, &trackTexture);
    SetShadowMapSize(0, nullptr);
}

bool MeshPass::Init(bool esContext, std::string* error) {
    // Stored before building, because BuildPrograms passes it on to choose the shader header, and
    // DrawRanges reads it later.
    es = esContext;
    if (!BuildPrograms(false, error)) return false;
    glGenBuffers(1, &instanceBuffer);

    const int size = 32;
    auto pattern = TrackPattern(size);
    glGenTextures(1, &trackTexture);
    glBindTexture(GL_TEXTURE_2D, trackTexture);
    // Rows are tightly packed single bytes. GL's default alignment of 4 would misread any size
    // that is not a multiple of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, pattern.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    // Repeats along the track so the pattern can scroll without end, and clamps across it so that
    // opposite edges do not bleed into each other.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

// The shadowed variants and the depth pass are built when shadows are first turned on: a
// software rasteriser never uses them, and every program costs the start its compile.
bool MeshPass::BuildPrograms(bool shadows, std::string* error) {
    // The bool indexes the table: false is the plain pair, true the shadowed pair. Repeated calls,
    // such as a change of shadow map size, do not compile the pair again.
    if (programs[shadows][0].Id() && programs[shadows][1].Id()) return true;
    for (int track = 0; track < 2; ++track) {
        GlProgram& p = programs[shadows][track];
        // The same sources give each variant through two defines: shadows on and track 1 yields
        // "#define SHADOWS 1" and "#define TRACK 1" on separate lines.
        const std::string defines =
            std::string("#define SHADOWS ") + (shadows ? "1" : "0") + "\n#define TRACK " + std::to_string(track) + "\n";
        if (!p.Build(es, shaders::MeshVertex, shaders::MeshFragment, error, defines)) return false;
        // glUniform1i writes to the program in use, so this must precede it. Sampler units are
        // kept in the program and need setting only once; a sampler the variant does not have gets
        // location -1, which GL ignores.
        p.Use();
        glUniform1i(p.Uniform("uTrackTexture"), TrackUnit);
        glUniform1i(p.Uniform("uShadowMap"), ShadowUnit);
    }
    return !shadows || depthProgram.Build(es, shaders::ShadowVertex, shaders::ShadowFragment, error);
}

// Frees the old map first, then builds the new one, so a failure leaves shadows off and does not
// bring back the previous map. Positive sizes are clamped: 100 becomes 256. The default
// framebuffer is bound on return whenever a new map was attempted past the program build.
bool MeshPass::SetShadowMapSize(int size, std::string* error) {
    if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    shadowFramebuffer = shadowTexture = 0;
    // Zero until the new framebuffer has proved complete, since ShadowsOn reads it and the draws
    // would otherwise use a missing map.
    shadowSize = 0;
    if (size <= 0) return true;
    if (!BuildPrograms(true, error)) return false;
    size = std::clamp(size, 256, 8192);
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of comparing a reference depth with the stored one, which
    // is what a shadow sampler needs; linear filtering can then blend neighbouring results into a
    // softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // There is no colour attachment. Left at its default, the draw buffer would name colour
    // attachment 0, which desktop GL can report as an incomplete framebuffer.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        if (error) *error = "the driver refused a " + std::to_string(size) + " px shadow map";
        // Releases the texture and framebuffer just made. The null error is fine here because size
        // 0 returns before anything could write to it.
        SetShadowMapSize(0, nullptr);
        return false;
    }
    shadowSize = size;
    return true;
}

namespace {

// The position, normal and colour attributes (0..2) of one vertex layout, and the instance's.
struct VertexLayout {
    GLsizei stride;
    GLenum normalType, colorType;  // GL_FLOAT, or normalised integers
    size_t position, normal, color;  // byte offsets
};

// Fills a static vertex buffer and records its layout in a new vertex array. The array remembers
// whichever buffer is bound at each pointer call, so the buffer has to be bound first. The
// instance attributes get no pointer here, so BindInstances must run before the first draw.
void MakeVertexArray(GLuint& vao, GLuint& buffer, const void* data, size_t bytes, const VertexLayout& l) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, l.stride, reinterpret_cast<void*>(l.position));
    glEnableVertexAttribArray(1);
    // Integer types are flagged as normalised, so the shader sees 32767 as 1.0 and needs no
    // separate path for packed vertices.
    glVertexAttribPointer(1, 3, l.normalType, l.normalType != GL_FLOAT, l.stride, reinterpret_cast<void*>(l.normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, l.colorType, l.colorType != GL_FLOAT, l.stride, reinterpret_cast<void*>(l.color));
    // Attributes 3..11 come from the instance buffer, one per instance (BindInstances points them).
    for (GLuint a = 3; a <= 11; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

} // namespace

// Uploads the vertices unchanged and derives the culling sphere from the bounding box: its centre,
// and half its diagonal. A box from (-1,-1,-1) to (1,1,1) gets radius 1.73.
std::unique_ptr<MeshPass::GpuMesh> MeshPass::CreateGpuMesh(const std::vector<MeshVertex>& vertices, const Vec3& low,
                                                         const Vec3& high) {
    auto mesh = std::make_unique<GpuMesh>();
    mesh->vertexCount = static_cast<GLsizei>(vertices.size());
    glm::vec3 lo = G(low), hi = G(high);
    mesh->centre = (lo + hi) * 0.5f;
    mesh->radius = glm::length(hi - lo) * 0.5f;
    // Three floats of position, three of normal and four of colour; padding or a new field would
    // stop the build here.
    static_assert(sizeof(MeshVertex) == 10 * sizeof(float));
    MakeVertexArray(mesh->vao, mesh->vertices, vertices.data(), vertices.size() * sizeof(MeshVertex),
                    {sizeof(MeshVertex), GL_FLOAT, GL_FLOAT, offsetof(MeshVertex, position), offsetof(MeshVertex, normal),
                     offsetof(MeshVertex, color)});
    return mesh;
}

// The ground's vertices packed to 24 bytes (normals in 16 bits, colours in 8 per channel):
// a third of a million of them, so half the memory to fill and fault in at the start. Its
// colours are 0..1 by construction; the lighting differs from the float copy by less than a
// level of 8-bit colour.
std::unique_ptr<MeshPass::GpuMesh> MeshPass::CreateGroundMesh(const std::vector<MeshVertex>& vertices) {
    struct Packed {
        float position[3];
        std::int16_t normal[4];
        std::uint8_t color[4];
    };
    static_assert(sizeof(Packed) == 24);
    // Clamps before rounding, so an out-of-range value saturates and cannot wrap in the narrower
    // integer.
    auto unit = [](float v, float scale) { return std::lround(std::clamp(v, -1.0f, 1.0f) * scale); };
    std::vector<Packed> packed(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        Packed& p = packed[i];
        p.position[0] = v.position.x, p.position[1] = v.position.y, p.position[2] = v.position.z;
        p.normal[0] = static_cast<std::int16_t>(unit(v.normal.x, 32767));
        p.normal[1] = static_cast<std::int16_t>(unit(v.normal.y, 32767));
        p.normal[2] = static_cast<std::int16_t>(unit(v.normal.z, 32767));
        // Padding that keeps the colour on a four-byte boundary; the attribute reads three
        // components.
        p.normal[3] = 0;
        const float rgba[4] = {v.color.r, v.color.g, v.color.b, v.color.a};
        // Negative channels are raised to 0 first, as the clamp alone would let them through to an
        // unsigned byte. 0.5 becomes 128, and anything above 1 becomes 255.
        for (int c = 0; c < 4; ++c) p.color[c] = static_cast<std::uint8_t>(unit(std::max(rgba[c], 0.0f), 255));
    }
    // Centre and radius stay at zero: the ground is culled by its chunks' bounds, not as a whole.
    auto mesh = std::make_unique<GpuMesh>();
    mesh->vertexCount = static_cast<GLsizei>(packed.size());
    MakeVertexArray(mesh->vao, mesh->vertices, packed.data(), packed.size() * sizeof(Packed),
                    {sizeof(Packed), GL_SHORT, GL_UNSIGNED_BYTE, offsetof(Packed, position), offsetof(Packed, normal),
                     offsetof(Packed, color)});
    return mesh;
}

// Zeroes the handles, so a second call on the same mesh does nothing.
void MeshPass::DestroyGpuMesh(GpuMesh& mesh) {
    if (mesh.vertices) glDeleteBuffers(1, &mesh.vertices);
    if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
    mesh.vertices = mesh.vao = 0;
}

// Finds or creates the GPU copy; null when there is nothing to draw. Data with a key is shared by
// that key, and later data under it is never uploaded, so equal keys must mean equal shapes. Data
// without one is cached by address, with a weak reference that tells when the owner has gone. The
// returned pointer survives growth of the map, which holds the mesh through a unique_ptr.
MeshPass::GpuMesh* MeshPass::Upload(const MeshVisual& visual) {
    const auto& data = visual.Mesh();
    if (!data || data->vertices.empty()) return nullptr;
    if (!data->key.empty()) {
        auto& slot = keyed[data->key];
        if (!slot) slot = CreateGpuMesh(data->vertices, data->boundsMin, data->boundsMax);
        return slot.get();
    }
    auto& entry = unique[data.get()];
    // An expired entry at the same address is a new mesh that happens to reuse the memory.
    if (!entry.gpu || entry.data.expired()) {
        if (entry.gpu) DestroyGpuMesh(*entry.gpu);
        entry.gpu = CreateGpuMesh(data->vertices, data->boundsMin, data->boundsMax);
        entry.data = data;
    }
    return entry.gpu.get();
}

// Follows the same address-and-weak-reference scheme as unkeyed meshes, but packs the vertices
// through CreateGroundMesh.
MeshPass::GpuMesh* MeshPass::UploadTerrain(const std::shared_ptr<const TerrainMesh>& terrain) {
    if (!terrain || terrain->vertices.empty()) return nullptr;
    auto& entry = terrains[terrain.get()];
    if (!entry.gpu || entry.data.expired()) {
        if (entry.gpu) DestroyGpuMesh(*entry.gpu);
        entry.gpu = CreateGroundMesh(terrain->vertices);
        entry.data = terrain;
    }
    return entry.gpu.get();
}

// Frees GPU copies whose source data no longer has an owner. Keyed meshes hold no reference to
// their data, so they stay until the pass is destroyed.
void MeshPass::SweepUnusedMeshes() {
    auto sweep = [this](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.data.expired()) {
                DestroyGpuMesh(*it->second.gpu);
                // Erasing invalidates the iterator, so the loop carries on from the one erase
                // returns.
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    sweep(unique);
    sweep(terrains);
}

// Fits an orthographic box around the ground ahead of the camera. At the default distance of 110
// the focus is 49.5 ahead and the half-width 60.5, so along the view direction it reaches from
// about 11 behind the camera to 110 in front.
void MeshPass::UpdateLightMatrix(const FrameView& view) {
    float radius = shadowDistance * 0.55f;
    glm::vec3 focus = view.cameraPosition + view.cameraForward * (shadowDistance * 0.45f);
    // With the sun almost overhead, the usual up vector would be nearly parallel to the view
    // direction and lookAt would degenerate, so Z takes over.
    glm::vec3 up = std::fabs(view.toSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(focus + view.toSun * 400.0f, focus, up);
    // Move the box in whole texels so shadow edges do not crawl as the camera moves.
    float texel = 2 * radius / static_cast<float>(std::max(shadowSize, 1));
    glm::vec4 origin = lightView * glm::vec4(focus, 1);
    glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
    lightView = glm::translate(glm::mat4(1), glm::vec3(snapped - glm::vec2(origin), 0)) * lightView;
    // The eye sits 400 from the focus, so depths 1 to 900 take in casters up to 399 towards the
    // sun and receivers 500 beyond the focus.
    lightViewProjection = glm::ortho(-radius, radius, -radius, radius, 1.0f, 900.0f) * lightView;
}

MeshPass::Instance MeshPass::MakeInstance(const MeshVisual& visual, const glm::mat4& model) const {
    Instance instance;
    Store(instance.model, model);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretching x by
    // 2 turns the normal (1,1,0) into (0.5,1,0), where the plain matrix would give (2,1,0).
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    std::copy_n(glm::value_ptr(normal), 9, instance.normal);
    const Rgba& c = visual.color;
    instance.tint[0] = c.r; instance.tint[1] = c.g; instance.tint[2] = c.b; instance.tint[3] = c.a;
    const TrackStripes& t = visual.track;
    // At least 1, because it is used as a divisor just below.
    int perLink = std::max(t.framesPerLink, 1);
    instance.track[0] = t.enabled ? 1.0f : 0.0f;
    instance.track[1] = static_cast<float>(std::max(t.links, 1));
    // The scroll phase as a fraction of one link: frame 5 with 4 frames per link gives 1/4 = 0.25.
    // Whole links drop out, since the pattern repeats.
    instance.track[2] = static_cast<float>(t.frame % perLink) / static_cast<float>(perLink);
    instance.track[3] = 0;
    return instance;
}

// Only the last range is tried for merging, so the order of calls decides how much is joined.
// After 0..300, a range starting at 300 with 60 vertices extends it to 360 vertices; one starting
// at 400 opens a new entry.
void MeshPass::Ranges::Add(const TerrainRange& range) {
    if (range.count == 0) return;
    const auto at = static_cast<GLint>(range.first);
    // Neighbouring chunks' bodies, or a chunk's skirts, often lie one after the other: one range
    // where they touch.
    if (!first.empty() && first.back() + count.back() == at) {
        count.back() += static_cast<GLsizei>(range.count);
        return;
    }
    first.push_back(at);
    count.push_back(static_cast<GLsizei>(range.count));
}

// Works in two passes. The first picks a level for each chunk, hidden ones included, because the
// second compares a chunk's level with its neighbours' to decide on skirts. Camera and shadow map
// use the same levels.
void MeshPass::CollectTerrain(const MeshVisual& visual, const TerrainMesh& terrain, const glm::mat4& model,
                              const FrameView& view, const Frustum& camera, const Frustum& light, TerrainDraw& draw) {
    // Levels are chosen in the heightfield's own space: sizes and distances scale alike.
    const glm::vec3 eye = glm::vec3(glm::inverse(model) * glm::vec4(view.cameraPosition, 1));
    const float stretch = Stretch(model);
    // Pixels covered by one unit at distance 1: a projection term of 1.5 and a height of 1000 give
    // 750.
    const float pixelsPerUnit = view.projection[1][1] * 0.5f * static_cast<float>(view.height);
    const bool shadows = ShadowsOn() && visual.castShadow;
    chunkLevels.resize(terrain.chunks.size());
    chunkOrder.clear();
    for (size_t i = 0; i < terrain.chunks.size(); ++i) {
        const TerrainChunk& chunk = terrain.chunks[i];
        const float distance = DistanceToChunk(chunk, {eye.x, eye.y, eye.z});
        chunkLevels[i] = ChooseTerrainLevel(chunk, distance, pixelsPerUnit, terrainDetail);
        // Pairs sort by distance first and by index on a tie, so the order is the same from run to
        // run.
        chunkOrder.emplace_back(distance, i);
    }
    // Near to far, so the nearer ground hides what lies behind it before that is shaded.
    std::sort(chunkOrder.begin(), chunkOrder.end());
    for (const auto& [distance, i] : chunkOrder) {
        const TerrainChunk& chunk = terrain.chunks[i];
        const glm::vec3 lo = G(chunk.boundsMin), hi = G(chunk.boundsMax);
        const glm::vec3 centre(model * glm::vec4((lo + hi) * 0.5f, 1));
        const float radius = glm::length(hi - lo) * 0.5f * stretch;
        const bool visible = SphereInside(camera, centre, radius);
        const bool casts = shadows && SphereInside(light, centre, radius);
        // A chunk behind the camera may still throw a shadow into view, so failing the camera test
        // alone does not drop it.
        if (!visible && !casts) continue;
        const TerrainLevel& level = chunk.levels[static_cast<size_t>(chunkLevels[i])];
        // Runs the same body-and-skirt logic for the camera's lists and the light's; a null body
        // list switches that half off.
        for (auto [bodies, skirts] : {std::pair{visible ? &draw.visible : nullptr, &draw.visibleSkirts},
                                      std::pair{casts ? &draw.casters : nullptr, &draw.casterSkirts}}) {
            if (!bodies) continue;
            bodies->Add(level.body);
            for (int e = 0; e < 4; ++e) {
                const TerrainChunk* next = terrain.Neighbour(chunk, static_cast<TerrainEdge>(e));
                if (!next) continue;
                // Levels are indexed like the chunks, so this relies on the chunks being stored
                // row by row.
                const auto n = static_cast<size_t>(next->row) * static_cast<size_t>(terrain.columns) + static_cast<size_t>(next->column);
                // Skirts cover the cracks where two levels meet. Equal levels need none, and the
                // outer border has no neighbour to meet.
                if (chunkLevels[n] != chunkLevels[i]) skirts->Add(level.skirts[static_cast<size_t>(e)]);
            }
        }
        if (visible) ++stats.terrainChunks;
    }
}

// Rebuilds all per-frame lists and uploads the instances. Groups and terrain draws are reused
// between frames to keep their vectors' memory, with counters marking how many slots are live so
// far.
void MeshPass::Collect(Engine& engine, const FrameView& view) {
    stats = {};
    for (auto& g : groups) {
        g.visible.clear();
        g.casters.clear();
    }
    groupOf[0].clear();
    groupOf[1].clear();
    terrainInstances.clear();
    size_t usedGroups = 0, usedTerrains = 0;
    // Must precede the light planes below, which are taken from this matrix.
    if (ShadowsOn()) UpdateLightMatrix(view);
    const auto camera = FrustumPlanes<Frustum>(view.viewProjection);
    const auto light = FrustumPlanes<Frustum>(lightViewProjection);

    for (MeshVisual* visual : engine.FindAll<MeshVisual>()) {
        if (!visual->IsEnabled()) continue;
        if (const auto& terrain = visual->Terrain()) {
            GpuMesh* mesh = UploadTerrain(terrain);
            if (!mesh) continue;
            const glm::mat4 model = WorldMatrix(visual->GetObject());
            if (terrainDraws.size() <= usedTerrains) terrainDraws.emplace_back();
            TerrainDraw& draw = terrainDraws[usedTerrains];
            draw.mesh = mesh;
            for (Ranges* r : {&draw.visible, &draw.visibleSkirts, &draw.casters, &draw.casterSkirts}) r->Clear();
            CollectTerrain(*visual, *terrain, model, view, camera, light, draw);
            // The counter has not moved, so the next terrain reuses this slot. Adding the instance
            // only after this test keeps terrainInstances and terrainDraws in step.
            if (draw.visible.first.empty() && draw.casters.first.empty()) continue;
            terrainInstances.push_back(MakeInstance(*visual, model));
            ++usedTerrains;
            continue;
        }
        GpuMesh* mesh = Upload(*visual);
        if (!mesh) continue;
        const Vec3& s = visual->ShapeScale();
        // The shape's own scale goes innermost, which lets boxes of different sizes share one mesh
        // and one draw.
        glm::mat4 model = WorldMatrix(visual->GetObject()) * glm::scale(glm::mat4(1), {s.x, s.y, s.z});
        glm::vec3 centre(model * glm::vec4(mesh->centre, 1));
        float radius = mesh->radius * Stretch(model);
        bool visible = SphereInside(camera, centre, radius);
        bool casts = ShadowsOn() && visual->castShadow && SphereInside(light, centre, radius);
        if (!visible) ++stats.culled;
        if (!visible && !casts) continue;

        Instance instance = MakeInstance(*visual, model);
        const bool tracked = visual->track.enabled;
        // The index is a proposal, taken up only if this mesh has no group yet. Tracked and plain
        // visuals have separate maps because they are drawn with different programs, so one mesh
        // may own two groups.
        auto [it, inserted] = groupOf[tracked].try_emplace(mesh, usedGroups);
        if (inserted) {
            if (groups.size() <= usedGroups) groups.emplace_back();
            groups[usedGroups].mesh = mesh;
            groups[usedGroups++].tracked = tracked;
        }
        Group& g = groups[it->second];
        if (visible) g.visible.push_back(instance);
        if (casts) g.casters.push_back(instance);
    }
    // Cuts off slots left from a busier frame, whose mesh pointers may be out of date.
    groups.resize(usedGroups);
    terrainDraws.resize(usedTerrains);

    // Lays out each group's visible instances, then its casters, then one instance per terrain. A
    // group with 2 visible and 1 caster gets offsets 0 and 2, and the first terrain follows at 3.
    // An instance both seen and casting is stored twice, so each draw reads one unbroken run.
    staging.clear();
    for (auto& g : groups) {
        g.visibleOffset = staging.size();
        staging.insert(staging.end(), g.visible.begin(), g.visible.end());
        g.casterOffset = staging.size();
        staging.insert(staging.end(), g.casters.begin(), g.casters.end());
    }
    for (size_t t = 0; t < terrainDraws.size(); ++t) {
        terrainDraws[t].instance = staging.size();
        staging.push_back(terrainInstances[t]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // At least doubles when it grows and never shrinks: a capacity of 100 becomes 200 for 101
    // instances, or 500 for 500.
    if (staging.size() > instanceCapacity) instanceCapacity = std::max(staging.size(), instanceCapacity * 2);
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    if (!staging.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging.size() * sizeof(Instance)), staging.data());

    if (++framesSinceSweep >= 120) {
        SweepUnusedMeshes();
        framesSinceSweep = 0;
    }
    stats.cachedMeshes = static_cast<int>(keyed.size() + unique.size() + terrains.size());
}

// Expects the vertex array and instance pointers to be set already. These draws are not instanced,
// so per-instance attributes stay at the element BindInstances pointed to.
void MeshPass::DrawRanges(const Ranges& ranges) {
    if (ranges.first.empty()) return;
    // ES 3.0 has no multi-draw; desktop GL does it in one call.
    if (es) {
        for (size_t i = 0; i < ranges.first.size(); ++i) glDrawArrays(GL_TRIANGLES, ranges.first[i], ranges.count[i]);
    } else {
        glMultiDrawArrays(GL_TRIANGLES, ranges.first.data(), ranges.count.data(), static_cast<GLsizei>(ranges.first.size()));
    }
    ++stats.drawCalls;
}

// Moves the instance attributes so that instance 0 of the next draw is element `first`, since GL
// 3.3 and ES 3.0 have no base-instance draw. An instance is 33 floats, 132 bytes, so first = 3
// starts at byte 396. The pointers are recorded in the bound vertex array, so bind the mesh's
// array before calling.
void MeshPass::BindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    auto stride = static_cast<GLsizei>(sizeof(Instance));
    size_t base = first * sizeof(Instance);
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // A matrix attribute takes one location per column: 3 to 6 for the model, 7 to 9 for the
    // normal matrix.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal) + c * 3 * sizeof(float)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, tint)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, track)));
}

void MeshPass::DrawShadows(const FrameView& view) {
    if (!ShadowsOn()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Both faces: the light's view is not mirrored like the camera's, and open shapes exist.
    glDisable(GL_CULL_FACE);
    // Pushes stored depths slightly away from the light, so that lit surfaces do not shadow
    // themselves through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    depthProgram.Use();
    glUniformMatrix4fv(depthProgram.Uniform("uLightViewProjection"), 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    for (auto& g : groups) {
        if (g.casters.empty()) continue;
        glBindVertexArray(g.mesh->vao);
        BindInstances(g.casterOffset);
        glDrawArraysInstanced(GL_TRIANGLES, 0, g.mesh->vertexCount, static_cast<GLsizei>(g.casters.size()));
        ++stats.drawCalls;
    }
    for (const TerrainDraw& t : terrainDraws) {
        // Skirts are added only alongside a body, so an empty body list means there are no skirts
        // either.
        if (t.casters.first.empty()) continue;
        glBindVertexArray(t.mesh->vao);
        BindInstances(t.instance);
        DrawRanges(t.casters);
        DrawRanges(t.casterSkirts);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

// Uniforms belong to a program, so each variant needs the whole set again after a switch. Names a
// variant lacks resolve to -1 and are ignored.
GlProgram& MeshPass::UseProgram(bool tracked, const FrameView& view) {
    GlProgram& program = programs[ShadowsOn()][tracked];
    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniformMatrix4fv(program.Uniform("uLightViewProjection"), 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform3fv(program.Uniform("uToSun"), 1, glm::value_ptr(view.toSun));
    glUniform3fv(program.Uniform("uSunColor"), 1, glm::value_ptr(view.sunColor));
    glUniform3fv(program.Uniform("uAmbient"), 1, glm::value_ptr(view.ambient));
    glUniform3fv(program.Uniform("uCameraPosition"), 1, glm::value_ptr(view.cameraPosition));
    glUniform3fv(program.Uniform("uFogColor"), 1, glm::value_ptr(view.fogColor));
    glUniform1f(program.Uniform("uFogDensity"), view.fogDensity);
    if (ShadowsOn())
        glUniform2f(program.Uniform("uShadowTexel"), 1.0f / static_cast<float>(shadowSize), 1.0f / static_cast<float>(shadowSize));
    return program;
}

void MeshPass::Draw(const FrameView& view) {
    glActiveTexture(GL_TEXTURE0 + TrackUnit);
    glBindTexture(GL_TEXTURE_2D, trackTexture);
    if (ShadowsOn()) {
        glActiveTexture(GL_TEXTURE0 + ShadowUnit);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // Back to unit 0, so later texture binds do not replace the shadow map.
        glActiveTexture(GL_TEXTURE0);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Our world is X right, Y up, Z forward; the view flips Z into GL's convention, and that
    // mirror turns counter-clockwise front faces clockwise on screen.
    glFrontFace(GL_CW);
    // Plain meshes, then the tracks (another program), then the ground: what stands on the
    // ground has filled the depth buffer by then, so the ground behind a tank or a tree is not
    // shaded at all.
    for (bool tracked : {false, true}) {
        bool used = false;
        for (auto& g : groups) {
            if (g.visible.empty() || g.tracked != tracked) continue;
            // Switches program at the first group that needs it, so a frame without tracks never
            // sets up the track variant.
            if (!used) UseProgram(tracked, view), used = true;
            glBindVertexArray(g.mesh->vao);
            BindInstances(g.visibleOffset);
            glDrawArraysInstanced(GL_TRIANGLES, 0, g.mesh->vertexCount, static_cast<GLsizei>(g.visible.size()));
            ++stats.drawCalls;
            stats.instances += static_cast<int>(g.visible.size());
            stats.triangles += static_cast<long long>(g.visible.size()) * (g.mesh->vertexCount / 3);
        }
    }
    bool used = false;
    for (const TerrainDraw& t : terrainDraws) {
        if (t.visible.first.empty()) continue;
        if (!used) UseProgram(false, view), used = true;
        glBindVertexArray(t.mesh->vao);
        BindInstances(t.instance);
        DrawRanges(t.visible);
        if (!t.visibleSkirts.first.empty()) {
            // Culling goes back on straight after, because the next terrain's bodies rely on it.
            glDisable(GL_CULL_FACE);
            DrawRanges(t.visibleSkirts);
            glEnable(GL_CULL_FACE);
        }
        ++stats.instances;
        for (const Ranges* r : {&t.visible, &t.visibleSkirts})
            for (GLsizei count : r->count) stats.terrainTriangles += count / 3;
    }
    stats.triangles += stats.terrainTriangles;
    glBindVertexArray(0);
    // Restores GL's defaults, counter-clockwise fronts and no culling, for whatever draws next.
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

} // namespace af
