// Offscreen snapshots of a scene: a studio engine's one box drawn into a picture, lit by its
// sun, on a transparent background with soft edges, registered as a sprite the widgets draw,
// and the window's own frame untouched by it. Skips without a GL context.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneSnapshot.h"
#include "platform/render/Window.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/Sun.h"

namespace {

struct Studio {
    Studio() {
        af::Object* camera = engine.CreateObject("camera");
        camera->localPosition = {0, 0, -6};
        auto* view = camera->AddComponent<af::CameraView>();
        view->fogDensity = 0;
        view->fieldOfView = 40;
        auto* sun = engine.CreateObject("sun")->AddComponent<af::Sun>();
        sun->direction = {0, 0, 1};  // straight from behind the camera: the front face fully lit
        auto* box = engine.CreateObject("box")->AddComponent<af::MeshVisual>();
        box->SetBox({2, 2, 2});
        box->color = af::Rgba::Bytes(200, 40, 40);
    }
    af::Engine engine;
};

const std::uint8_t* At(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    return &rgba[(static_cast<size_t>(y) * w + x) * 4];
}

} // namespace

TEST(SceneSnapshot, ASceneIsDrawnOnATransparentBackgroundWithSoftEdges) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    af::WindowSettings ws;
    ws.width = 320;
    ws.height = 180;
    ws.vsync = false;
    ws.hidden = true;
    std::string error;
    auto window = af::Window::Open(ws, &error);
    if (!window) GTEST_SKIP() << "no GL context here (" << error << ")";
    af::RendererSettings rs;
    rs.shadows = af::ShadowMode::Off;
    auto renderer = af::Renderer::Create(*window, rs, &error);
    ASSERT_TRUE(renderer) << error;
    auto snapshot = af::SceneSnapshot::Create(*renderer, &error);
    ASSERT_TRUE(snapshot) << error;

    Studio studio;
    const int w = 96, h = 64;
    const std::vector<std::uint8_t> picture = snapshot->Draw(studio.engine, w, h, &error);
    ASSERT_EQ(picture.size(), static_cast<size_t>(w * h * 4)) << error;
    const std::uint8_t* centre = At(picture, w, w / 2, h / 2);
    EXPECT_EQ(centre[3], 255) << "the box covers the middle";
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 80);
    EXPECT_LT(centre[2], 80);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(At(picture, w, x, y)[3], 0) << "nothing drawn at the corner " << x << "," << y;
    // Along a row through the middle, the alpha goes from 0 to 255 through partly covered
    // pixels whose colour is the box's, not darkened by the background.
    int partial = 0;
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = At(picture, w, x, h / 2);
        if (p[3] > 0 && p[3] < 255) {
            ++partial;
            EXPECT_GT(p[0], 150) << "an edge keeps the colour; only its alpha is partial";
        }
    }
    EXPECT_GE(partial, 1);
    for (auto [cw, ch] : {std::pair{0, 10}, {10, 0}, {af::SceneSnapshot::MaxSide + 1, 10}})
        EXPECT_TRUE(snapshot->Draw(studio.engine, cw, ch, &error).empty()) << cw << "x" << ch;

    // Registered as a sprite, it is what an image widget shows; the window's own scene (nothing
    // but the sky) is not changed by the snapshot.
    ASSERT_TRUE(snapshot->DrawSprite(studio.engine, "test/box", w, h, &error)) << error;
    af::Engine scene;
    scene.CreateObject("camera")->AddComponent<af::CameraView>()->fogDensity = 0;
    af::Object* canvas = scene.CreateObject("canvas");
    canvas->AddComponent<af::UiRoot>()->SetReferenceResolution(320, 180);
    af::Object* image = scene.CreateObject("image", canvas);
    af::EnsureWidgetRect(*image).SetFixed({0, 0}, {0, 0}, {0, 0}, {96, 64});
    image->AddComponent<af::ImageView>()->sprite = "test/box";
    renderer->FrameEnd(scene);
    int fw = 0, fh = 0;
    const auto frame = renderer->ReadPixels(fw, fh);
    ASSERT_EQ(fw, 320);
    const std::uint8_t* shown = At(frame, fw, 48, 32);
    EXPECT_GT(shown[0], 150);
    EXPECT_LT(shown[1], 80);
    const std::uint8_t* sky = At(frame, fw, 300, 20);
    EXPECT_GT(sky[2], sky[0]) << "the window's sky beside the picture";
    const std::uint8_t* corner = At(frame, fw, 1, 1);
    EXPECT_GT(corner[2], corner[0]) << "the picture's transparent corner shows the sky through";
}
