#pragma once
// Offscreen rendering of a scene into a picture: the meshes of an engine's objects (a small
// studio scene built for the purpose, such as one tank model), seen through its first enabled
// camera and lit by its first sun by the renderer's own rules, drawn into a framebuffer of its
// own on a transparent background, supersampled for smooth edges, read back and, if asked,
// registered on the renderer as a sprite that widgets name. The window's frame is not touched;
// the scene's meshes get GPU copies of their own, freed with the snapshot. Called between frames
// (the garage's pictures are drawn once per run); the headless build has no such thing, and
// widgets naming a picture that was never drawn show none.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/FrameTarget.h"
#include "platform/render/MeshPass.h"

namespace af {

class Engine;
class Renderer;

class SceneSnapshot {
public:
    // Pixels drawn per picture pixel along each axis.
    static constexpr int Supersample = 2;
    static constexpr int MaxSide = 2048;

    // Null, with the reason, when the mesh shaders do not build.
    static std::unique_ptr<SceneSnapshot> Create(Renderer& renderer, std::string* error);
    SceneSnapshot(const SceneSnapshot&) = delete;
    SceneSnapshot& operator=(const SceneSnapshot&) = delete;

    // The scene as a `width` x `height` RGBA picture, rows from the top, alpha not
    // premultiplied (0 where nothing was drawn). Empty, with the reason, for a size outside
    // 1..MaxSide or when the driver refuses the framebuffer.
    std::vector<std::uint8_t> Draw(Engine& scene, int width, int height, std::string* error);
    // Draw, registered on the renderer under `key` (replacing a picture of that key).
    bool DrawSprite(Engine& scene, const std::string& key, int width, int height, std::string* error);

private:
    explicit SceneSnapshot(Renderer& renderer) : renderer(renderer) {}

    Renderer& renderer;
    MeshPass meshes;
    FrameTarget target;
};

} // namespace af
