/*
 * Renders a scene off screen into RGBA pixels on a transparent background and can register the
 * result as a sprite. It keeps its own mesh pass and framebuffer but takes camera and light from
 * the renderer's BuildView. Draw works at a multiple of the asked size and averages the pixels
 * down; only the mesh pass draws, with no sky, particles or widgets.
 */
#include "platform/render/SceneSnapshot.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"

namespace af {

// A mesh pass that fails gives null, but missing shadows only log a warning. The shadow choice is
// made here once; switching the renderer's shadows later does not reach this object.
std::unique_ptr<SceneSnapshot> SceneSnapshot::Create(Renderer& renderer, std::string* error) {
    std::unique_ptr<SceneSnapshot> s(new SceneSnapshot(renderer));
    std::string why;
    if (!s->meshes.Init(renderer.GetWindow().IsOpenGlEs(), &why)) {
        if (error) *error = "render: the snapshot's mesh pass does not build: " + why;
        return nullptr;
    }
    // The pictures are lit as the frame is: shadows where the renderer draws them.
    if (renderer.ShadowsEnabled() && !s->meshes.SetShadowMapSize(1024, &why))
        Log::Warning("render: snapshot without shadows: " + why);
    return s;
}

std::vector<std::uint8_t> SceneSnapshot::Draw(Engine& scene, int width, int height, std::string* error) {
    // Checked before the sides are multiplied by Supersample and before the target is touched.
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) {
        if (error) *error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return {};
    }
    const int w = width * Supersample, h = height * Supersample;
    if (!target.Resize(w, h)) {
        if (error) *error = "the driver refused a " + std::to_string(w) + "x" + std::to_string(h) + " framebuffer";
        return {};
    }
    const FrameView view = renderer.BuildView(scene, w, h);
    meshes.Collect(scene, view);
    meshes.DrawShadows(view);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    // Zero alpha marks the pixels no mesh covers; the averaging below uses alpha as coverage.
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    meshes.Draw(view);

    std::vector<std::uint8_t> drawn(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the framebuffer bound above, so it must come before the unbinding.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Each picture pixel is the mean of its block, weighted by coverage, so an edge pixel keeps
    // the mesh's colour and gets partial alpha. GL's rows run from the bottom.
    std::vector<std::uint8_t> picture(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned rgb[3] = {0, 0, 0}, alpha = 0;
            for (int sy = 0; sy < Supersample; ++sy)
                for (int sx = 0; sx < Supersample; ++sx) {
                    // Flips the rows: y = 0, sy = 0 reads GL row h - 1, the top one.
                    const int gy = h - 1 - (y * Supersample + sy), gx = x * Supersample + sx;
                    const std::uint8_t* p = &drawn[(static_cast<size_t>(gy) * w + gx) * 4];
                    for (int c = 0; c < 3; ++c) rgb[c] += p[c] * p[3];
                    alpha += p[3];
                }
            std::uint8_t* out = &picture[(static_cast<size_t>(y) * width + x) * 4];
            // Dividing by the summed alpha keeps empty samples from darkening the edge. In a block
            // of four with two samples of red 200 at alpha 255 and two empty, red stays 200 and
            // alpha becomes 510 / 4 = 127. A wholly empty block would divide by zero, so it gets
            // black.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(alpha ? rgb[c] / alpha : 0);
            out[3] = static_cast<std::uint8_t>(alpha / (Supersample * Supersample));
        }
    return picture;
}

bool SceneSnapshot::DrawSprite(Engine& scene, const std::string& key, int width, int height, std::string* error) {
    std::vector<std::uint8_t> picture = Draw(scene, width, height, error);
    // Empty means Draw failed and has already filled in the reason; a successful picture has at
    // least one pixel.
    if (picture.empty()) return false;
    if (!renderer.RegisterSprite(key, width, height, picture)) {
        if (error) *error = "the picture was not registered";
        return false;
    }
    return true;
}

} // namespace af
