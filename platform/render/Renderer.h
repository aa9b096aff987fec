#pragma once
// The windowed renderer: an engine system that pumps the window's events when a frame starts
// and draws the scene when it ends: sky, lit flat-shaded meshes with fog (and a sun shadow
// map where the GPU can afford it), particles, then every widget canvas on top.
//
// The frame is drawn into a framebuffer of our own and copied to the window, so Screenshot()
// can read the last finished frame at any time, whatever the window system did with its buffer.
//
// With `presentLate`, a frame is handed to the rasteriser as soon as its draws are issued and is
// copied to the window when the next frame has been prepared (its meshes collected, particles
// moved, widget lists built): a software rasteriser then fills its pixels while the game
// simulates the next frame, instead of the two waiting for each other. Present() shows it at once.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/FrameTarget.h"
#include "platform/render/FrameView.h"
#include "platform/render/MeshPass.h"
#include "platform/render/ParticlePass.h"
#include "platform/render/UiPainter.h"
#include "platform/render/Window.h"
#include "platform/ui/WorldProjection.h"

namespace af {

enum class ShadowMode {
    Auto,  // on with a GPU, off under a software rasteriser
    On,
    Off,
};

struct RendererSettings {
    ShadowMode shadows = ShadowMode::Auto;
    int shadowMapSize = 2048;
    float shadowDistance = 110;  // metres
    std::filesystem::path fontFolder = "/usr/share/fonts/truetype/dejavu";
    int maxParticles = 20000;
    TerrainDetail terrainDetail;  // how fine the ground is drawn, in pixels on screen
    bool presentLate = false;     // see above
};

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int culledInstances = 0;
    long long triangles = 0;
    int particles = 0;
    int uiCommands = 0;
    int cachedMeshes = 0;
    int terrainChunks = 0;  // drawn
    long long terrainTriangles = 0;
};

class Renderer : public EngineSystem {
public:
    // Null, with the reason, when a shader does not build (a driver below GL 3.3 / ES 3.0).
    static std::unique_ptr<Renderer> Create(Window& window, const RendererSettings& settings, std::string* error);
    ~Renderer() override;

    void FrameStart(Engine& engine) override;
    void FrameEnd(Engine& engine) override;
    // Copies the last drawn frame to the window now if it has not been yet (a loading screen
    // that must show before a long step).
    void Present();
    // Waits until everything drawn so far is in its pixels.
    void Finish() const;

    // Writes the last drawn frame as a PNG. False, with the reason, when nothing was drawn yet
    // or the file cannot be written.
    bool Screenshot(const std::filesystem::path& path, std::string* error = nullptr) const;
    // The last frame's pixels, RGBA, top row first (for tests and tools).
    std::vector<std::uint8_t> ReadPixels(int& width, int& height) const;

    bool ShadowsEnabled() const { return meshes.ShadowsOn(); }
    void SetShadowsEnabled(bool on);
    bool RegisterSprite(const std::string& key, int width, int height, const std::vector<std::uint8_t>& rgba) {
        return ui.RegisterSprite(key, width, height, rgba);
    }
    // Empty when the fonts loaded; else what is missing and which package brings it.
    const std::string& FontError() const { return ui.FontError(); }
    const RenderStats& Stats() const { return stats; }
    Window& GetWindow() const { return window; }
    // The last frame's camera, for screen markers: world point to clip coordinates.
    WorldToClip CameraProjection() const;

private:
    friend class SceneSnapshot;  // draws other scenes by the same view and light rules
    Renderer(Window& window, const RendererSettings& settings);
    bool Init(std::string* error);
    bool EnsureTarget(int width, int height);
    FrameView BuildView(Engine& engine, int width, int height) const;
    void DrawSky(const FrameView& view);
    void CollectCanvases(Engine& engine, int width, int height);

    Window& window;
    RendererSettings settings;
    MeshPass meshes;
    ParticlePass particles;
    UiPainter ui;
    GlProgram skyProgram;
    GLuint emptyVao = 0;
    FrameTarget target;
    bool drewFrame = false;
    bool unpresented = false;  // the last drawn frame has not reached the window yet
    FrameView lastView;
    std::map<std::string, std::uint64_t> uploadedPictures;  // PictureStore versions on the GPU
    RenderStats stats;
};

} // namespace af
