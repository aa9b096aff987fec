#include "platform/render/Renderer.h"

#include <malloc.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Log.h"
#include "platform/render/Shaders.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/Sun.h"

namespace af {
namespace {

glm::vec3 G(const Vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 G(const Rgba& c) { return {c.r, c.g, c.b}; }

// A software rasteriser allocates and frees its vertex and bin buffers every frame: several MB
// each. With glibc's defaults those come from fresh mappings or a heap that is trimmed back to
// the system after every frame, so each frame faults the same pages in again. Keeping them
// (large blocks from the heap, no trimming) costs the process a steady few tens of MB.
void KeepHeapPages() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace

Renderer::Renderer(Window& w, const RendererSettings& s) : window(w), settings(s) {}

std::unique_ptr<Renderer> Renderer::Create(Window& window, const RendererSettings& settings, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer(window, settings));
    if (!r->Init(error)) return nullptr;
    return r;
}

Renderer::~Renderer() {
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
}

bool Renderer::Init(std::string* error) {
    KeepHeapPages();
    bool es = window.IsOpenGlEs();
    std::string why;
    auto fail = [&](const char* pass) {
        if (error) *error = std::string("render: the ") + pass + " pass does not build: " + why;
        return false;
    };
    if (!skyProgram.Build(es, shaders::SkyVertex, shaders::SkyFragment, &why)) return fail("sky");
    if (!meshes.Init(es, &why)) return fail("mesh");
    if (!particles.Init(es, &why)) return fail("particle");
    if (!ui.Init(es, settings.fontFolder, &why)) return fail("interface");
    glGenVertexArrays(1, &emptyVao);
    particles.maxDrawn = settings.maxParticles;
    meshes.shadowDistance = settings.shadowDistance;
    meshes.terrainDetail = settings.terrainDetail;
    bool shadows = settings.shadows == ShadowMode::On ||
                   (settings.shadows == ShadowMode::Auto && !window.IsSoftwareRasterizer());
    SetShadowsEnabled(shadows);
    return true;
}

void Renderer::SetShadowsEnabled(bool on) {
    std::string why;
    if (!meshes.SetShadowMapSize(on ? settings.shadowMapSize : 0, &why)) Log::Warning("render: shadows off: " + why);
}

bool Renderer::EnsureTarget(int width, int height) {
    if (width == target.Width() && height == target.Height() && target.Framebuffer()) return true;
    drewFrame = false;
    unpresented = false;
    return target.Resize(width, height);
}

FrameView Renderer::BuildView(Engine& engine, int width, int height) const {
    FrameView v;
    v.width = width;
    v.height = height;
    v.deltaTime = engine.time.deltaTime;

    CameraView* camera = nullptr;
    for (CameraView* c : engine.FindAll<CameraView>())
        if (c->IsEnabled()) {
            camera = c;
            break;
        }
    CameraView defaults;  // never attached: only its numbers are read
    const CameraView& c = camera ? *camera : defaults;
    Vec3 position = camera ? camera->GetObject().Position() : Vec3{0, 10, -30};
    Quat rotation = camera ? camera->GetObject().Rotation() : Quat::Identity();
    v.cameraPosition = G(position);
    v.cameraForward = G(rotation * Vec3::Forward());
    v.cameraRight = G(rotation * Vec3::Right());
    v.cameraUp = G(rotation * Vec3::Up());
    // Rows: right, up, backward. Our X-right/Y-up/Z-forward world becomes GL's eye space
    // looking down -Z; the mirror this implies is why meshes cull with clockwise fronts.
    glm::mat4 view(1);
    for (int i = 0; i < 3; ++i) {
        view[i][0] = v.cameraRight[i];
        view[i][1] = v.cameraUp[i];
        view[i][2] = -v.cameraForward[i];
    }
    view[3][0] = -glm::dot(v.cameraRight, v.cameraPosition);
    view[3][1] = -glm::dot(v.cameraUp, v.cameraPosition);
    view[3][2] = glm::dot(v.cameraForward, v.cameraPosition);
    float nearPlane = std::max(c.nearPlane, 0.01f);
    float farPlane = std::max(c.farPlane, nearPlane + 1);
    float fov = std::clamp(c.fieldOfView, 5.0f, 170.0f);
    v.view = view;
    v.projection = glm::perspective(glm::radians(fov), static_cast<float>(width) / static_cast<float>(height),
                                    nearPlane, farPlane);
    v.viewProjection = v.projection * v.view;
    v.farPlane = farPlane;
    v.zenithColor = G(c.clearColor);
    v.fogColor = G(c.fogColor);
    v.fogDensity = std::max(c.fogDensity, 0.0f);

    Sun* sun = nullptr;
    for (Sun* s : engine.FindAll<Sun>())
        if (s->IsEnabled()) {
            sun = s;
            break;
        }
    Sun noon;
    const Sun& light = sun ? *sun : noon;
    glm::vec3 travel = G(light.direction);
    v.toSun = glm::length(travel) > 1e-6f ? -glm::normalize(travel) : glm::vec3(0, 1, 0);
    v.sunColor = G(light.color) * std::max(light.intensity, 0.0f);
    v.ambient = G(light.ambient);
    return v;
}

void Renderer::DrawSky(const FrameView& view) {
    // At the far plane, after the opaque meshes: only the pixels they left at the cleared depth
    // pass, so the sky is shaded where it shows and nowhere else.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    skyProgram.Use();
    glm::mat4 inverse = glm::inverse(view.viewProjection);
    glUniformMatrix4fv(skyProgram.Uniform("uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(skyProgram.Uniform("uCameraPosition"), 1, glm::value_ptr(view.cameraPosition));
    glUniform3fv(skyProgram.Uniform("uZenith"), 1, glm::value_ptr(view.zenithColor));
    glUniform3fv(skyProgram.Uniform("uHorizon"), 1, glm::value_ptr(view.fogColor));
    glUniform3fv(skyProgram.Uniform("uToSun"), 1, glm::value_ptr(view.toSun));
    glUniform3fv(skyProgram.Uniform("uSunColor"), 1, glm::value_ptr(view.sunColor));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

WorldToClip Renderer::CameraProjection() const {
    glm::mat4 vp = lastView.viewProjection;
    return [vp](const Vec3& p) {
        glm::vec4 c = vp * glm::vec4(p.x, p.y, p.z, 1);
        return ClipPoint{c.x, c.y, c.z, c.w};
    };
}

void Renderer::CollectCanvases(Engine& engine, int width, int height) {
    // Pictures the game made while running: uploaded when new or replaced.
    if (const PictureStore* store = engine.Service<PictureStore>())
        for (const auto& [key, picture] : store->All()) {
            std::uint64_t& uploaded = uploadedPictures[key];
            if (uploaded == picture.version) continue;
            ui.RegisterSprite(key, picture.width, picture.height, picture.rgba);
            uploaded = picture.version;
        }
    std::vector<UiRoot*> roots;
    for (UiRoot* r : engine.FindAll<UiRoot>())
        if (r->IsEnabled()) roots.push_back(r);
    // World canvases (name plates over tanks) sit under the screen's interface.
    std::stable_sort(roots.begin(), roots.end(), [](const UiRoot* a, const UiRoot* b) {
        if (a->worldSpace != b->worldSpace) return a->worldSpace;
        return a->sortOrder < b->sortOrder;
    });
    auto w = static_cast<float>(width), h = static_cast<float>(height);
    WorldToClip toClip = CameraProjection();
    for (UiRoot* root : roots) {
        auto commands = root->worldSpace ? root->BuildDrawList(w, h, toClip) : root->BuildDrawList(w, h);
        for (const auto& command : commands) ui.Add(command);
        stats.uiCommands += static_cast<int>(commands.size());
    }
}

void Renderer::FrameStart(Engine& engine) { window.PumpEvents(engine); }

void Renderer::FrameEnd(Engine& engine) {
    int width = std::max(window.Width(), 1), height = std::max(window.Height(), 1);
    if (width != target.Width() || height != target.Height()) Present();  // before its framebuffer changes
    if (!EnsureTarget(width, height)) return;
    stats = {};
    // First what needs no pixels (the rasteriser may still be busy with the last frame)...
    FrameView view = BuildView(engine, width, height);
    lastView = view;
    meshes.Collect(engine, view);
    particles.Simulate(engine, view);
    CollectCanvases(engine, width, height);
    if (settings.presentLate) Present();

    // ...then the draws.
    meshes.DrawShadows(view);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, width, height);
    glClearColor(view.fogColor.r, view.fogColor.g, view.fogColor.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    meshes.Draw(view);
    DrawSky(view);
    particles.Draw(view);
    ui.Flush(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    drewFrame = true;
    unpresented = true;
    if (settings.presentLate) glFlush();  // rasterise while the next frame is simulated
    else Present();

    const MeshPassStats& m = meshes.Stats();
    stats.drawCalls += m.drawCalls + (particles.ParticleCount() > 0 ? 1 : 0) + ui.Batches();
    stats.meshInstances = m.instances;
    stats.culledInstances = m.culled;
    stats.triangles = m.triangles;
    stats.cachedMeshes = m.cachedMeshes;
    stats.terrainChunks = m.terrainChunks;
    stats.terrainTriangles = m.terrainTriangles;
    stats.particles = particles.ParticleCount();
}

void Renderer::Finish() const { glFinish(); }

void Renderer::Present() {
    if (!unpresented) return;
    unpresented = false;
    target.CopyToWindow();
    window.Swap();
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) const {
    width = height = 0;
    if (!drewFrame) return {};
    width = target.Width();
    height = target.Height();
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // The frame may still be rasterising (presentLate). A read of a framebuffer that is no longer
    // bound does not always wait for it (Mesa's llvmpipe returns what is there so far), so wait.
    Finish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL counts rows from the bottom; images are stored from the top.
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels.data() + static_cast<size_t>(y) * row;
        std::uint8_t* b = pixels.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return pixels;
}

bool Renderer::Screenshot(const std::filesystem::path& path, std::string* error) const {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba = ReadPixels(width, height);
    if (rgba.empty()) {
        if (error) *error = "no frame has been drawn yet";
        return false;
    }
    // Alpha after blending means nothing on screen; a PNG with it would look see-through.
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    // Encoded in memory, then written and checked: the PNG writer's own file output does not
    // report a write that failed part-way (a full disk).
    std::vector<std::uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3) || png.empty()) {
        if (error) *error = "cannot encode the picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file) written = std::fclose(file) == 0 && written;
    if (!written) {
        // What is there is left as it is: the path may not be ours to remove (a device).
        if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace af
