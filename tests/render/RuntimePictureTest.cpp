// Pictures the game makes while running (the picture store) and turned images, drawn through
// Mesa offscreen and read back. Skips where no GL context can be had.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"

namespace {

// Opens a new window, renderer and engine for each test. SetUp leaves a black canvas across the
// view, on which images are placed in pixel coordinates.
class RuntimePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        af::WindowSettings s;
        s.width = 320;
        s.height = 180;
        s.vsync = false;
        s.hidden = true;
        std::string error;
        window = af::Window::Open(s, &error);
        if (!window) GTEST_SKIP() << "no GL context here (" << error << ")";
        af::RendererSettings rs;
        rs.shadows = af::ShadowMode::Off;
        renderer = af::Renderer::Create(*window, rs, &error);
        ASSERT_TRUE(renderer) << error;
        engine.AddSystem(renderer.get());
        engine.CreateObject("camera")->AddComponent<af::CameraView>()->fogDensity = 0;
        canvas = engine.CreateObject("canvas");
        auto* root = canvas->AddComponent<af::UiRoot>();
        // One canvas unit is one pixel in this mode, so an image centred on (160, 90) can be read
        // back at that same pixel, the middle of the 320 by 180 window.
        root->scaleMode = af::CanvasScaleMode::ConstantPixels;
        canvas->AddComponent<af::ImageView>()->color = af::UiColor::Black();
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed SetUp, when there is no renderer. Members
        // are destroyed in reverse order, the renderer before the engine, so the engine has to let
        // go of it here.
        if (renderer) engine.RemoveSystem(renderer.get());
    }
    af::ImageView* Image(af::UiVec2 centre, af::UiVec2 size) {
        af::Object* o = engine.CreateObject("image", canvas);
        // The pivot of one half in both directions makes the given position the image's centre and
        // not its corner.
        af::EnsureWidgetRect(*o).SetFixed({0, 0}, {0.5f, 0.5f}, centre, size);
        return o->AddComponent<af::ImageView>();
    }
    std::array<int, 3> Pixel(int x, int y) {
        int w = 0, h = 0;
        auto pixels = renderer->ReadPixels(w, h);
        const auto* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }

    af::Engine engine;
    std::unique_ptr<af::Window> window;
    std::unique_ptr<af::Renderer> renderer;
    af::Object* canvas = nullptr;
};

TEST_F(RuntimePictureTest, APictureFromTheStoreIsDrawnAndRedrawnWhenReplaced) {
    auto& store = engine.AddService<af::PictureStore>();
    // Sixteen pixels of four bytes make 64 bytes. The loop fills in one colour channel and the
    // alpha; the rest stay zero.
    std::vector<std::uint8_t> red(4 * 4 * 4, 0), blue(4 * 4 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255, red[i + 3] = 255;
        blue[i + 2] = 255, blue[i + 3] = 255;
    }
    ASSERT_TRUE(store.Put("test/picture", 4, 4, red));
    Image({160, 90}, {80, 80})->sprite = "test/picture";
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Pixel(160, 90), (std::array<int, 3>{255, 0, 0}));
    // The widget is left alone and keeps the same sprite name, so the new colour can appear only
    // if the renderer notices that the stored picture was replaced.
    ASSERT_TRUE(store.Put("test/picture", 4, 4, blue));
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Pixel(160, 90), (std::array<int, 3>{0, 0, 255}));
    EXPECT_FALSE(store.Put("test/picture", 4, 4, std::vector<std::uint8_t>(10)));  // the old one stays
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Pixel(160, 90), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(RuntimePictureTest, ATurnedImageTurnsClockwiseAboutItsCentre) {
    // Lying flat, the bar covers x 100 to 220 and y 82 to 98. Turned by 90 degrees it covers x 152
    // to 168 and y 30 to 150, which swaps the results of the two probes.
    af::ImageView* bar = Image({160, 90}, {120, 16});  // a white bar lying flat
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Pixel(210, 90)[0], 255);  // along it
    EXPECT_EQ(Pixel(160, 40)[0], 0);    // above it
    bar->rotation = 90;                 // now standing up
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Pixel(210, 90)[0], 0);
    EXPECT_EQ(Pixel(160, 40)[0], 255);
    bar->rotation = 45;  // clockwise on the screen: its right end goes down
    engine.Frame(1.0 / 60);
    // The probe is 35 right and 35 down, about 49.5 from the centre along the bar's axis and
    // within its half length of 60. The next one is equally far off but at right angles to the
    // bar, well past its half thickness of 8.
    EXPECT_EQ(Pixel(195, 125)[0], 255);
    EXPECT_EQ(Pixel(195, 55)[0], 0);
}

} // namespace
