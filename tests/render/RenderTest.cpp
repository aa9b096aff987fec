// Draws real frames through Mesa (offscreen, no display needed) and looks at the pixels.
// Skips, saying why, on a machine where no GL context can be had.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/Sun.h"
#include "platform/render/demo/DemoScene.h"

namespace {

// Returns null when no context can be had and leaves the reason in error; the callers turn that
// into a skip, not a failure. Vsync is off so that frames do not wait for a display.
std::unique_ptr<af::Window> OpenWindow(bool es, std::string* error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // a display of the user's is used only on request
    af::WindowSettings s;
    s.width = 480;
    s.height = 270;
    s.vsync = false;
    s.hidden = true;
    s.openGlEs = es;
    return af::Window::Open(s, error);
}

struct Pixel {
    int r, g, b;
};

// Holds its own copy of the last frame, four bytes a pixel with row 0 at the top, so it stays
// valid after another frame is drawn or the renderer is destroyed. At does no bounds check. In a
// frame 480 wide, pixel (10, 2) starts at byte (2 * 480 + 10) * 4 = 3880.
class Frame {
public:
    explicit Frame(const af::Renderer& r) { pixels = r.ReadPixels(width, height); }
    Pixel At(int x, int y) const {
        const auto* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Sums the three channel distances, from 0 for equal colours to 765 for black against white. For
// example (255, 0, 0) against (250, 10, 0) gives 15. Thresholds in the tests below are on this
// sum.
int Difference(Pixel a, Pixel b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The window, and with it the GL context, is opened once and shared by the suite, while the tests
// make their own renderer and engine. Anything a test sets on the window must be undone before it
// ends.
class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failure here leaves window null and the reason in windowError, and SetUp then skips
        // the tests one by one.
        window = OpenWindow(false, &windowError);
    }
    // Closes the window while the program is still running normally, not during the destruction of
    // statics at exit.
    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override {
        if (!window) GTEST_SKIP() << "no GL 3.3 context here (" << windowError << ")";
    }
    std::unique_ptr<af::Renderer> MakeRenderer(af::RendererSettings settings = {}) {
        // Overrides whatever the caller asked for, so a test that wants shadows has to switch them
        // on afterwards with SetShadowsEnabled.
        settings.shadows = af::ShadowMode::Off;
        std::string error;
        auto r = af::Renderer::Create(*window, settings, &error);
        // An ASSERT cannot be used in a function that returns a value, so on failure the test is
        // marked failed but a null renderer still comes back.
        EXPECT_TRUE(r) << error;
        return r;
    }
    // A camera at the origin looking along +Z over an empty world.
    static af::Object* AddCamera(af::Engine& engine, af::Vec3 at = {0, 2, -10}) {
        af::Object* camera = engine.CreateObject("camera");
        camera->localPosition = at;
        // Without fog, colours do not shift with distance. A test that wants fog sets the density
        // again on the returned camera's view.
        camera->AddComponent<af::CameraView>()->fogDensity = 0;
        return camera;
    }

    static std::unique_ptr<af::Window> window;
    static std::string windowError;
};
std::unique_ptr<af::Window> RenderTest::window;
std::string RenderTest::windowError;

TEST_F(RenderTest, DemoScreenshotShowsSkyAboveGround) {
    auto renderer = MakeRenderer();
    af::Engine engine;
    engine.AddSystem(renderer.get());
    af::BuildDemoScene(engine, {});
    for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
    // The engine was given a bare pointer and the unique_ptr here keeps ownership. The last frame
    // can still be read or saved once the renderer is out of the engine.
    engine.RemoveSystem(renderer.get());

    // The process id keeps test runs that go on at the same time from writing the same file.
    auto path = std::filesystem::temp_directory_path() / ("af-render-test-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(renderer->Screenshot(path, &error)) << error;
    int w = 0, h = 0, channels = 0;
    // Asking for 3 channels gives packed RGB whatever the file stores, which is why pixels are
    // stepped by 3 below; channels receives the file's own count.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &channels, 3);
    std::filesystem::remove(path);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, window->Width());
    EXPECT_EQ(h, window->Height());

    std::set<int> colours;
    double top[3] = {0, 0, 0}, bottom[3] = {0, 0, 0};
    // With 270 rows a band is 27 rows: the sky is taken from rows 54 to 80 in the right half, the
    // ground from rows 243 to 269. Sums are enough, since channels are compared within one band.
    int band = h / 10;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
            // Keeping the top 5 bits of a channel merges near-equal shades, so slight noise on a
            // flat picture does not pass for many colours.
            colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            // Below the widgets' panel, which covers the top left.
            if (y >= h / 5 && y < h / 5 + band && x > w / 2)
                for (int c = 0; c < 3; ++c) top[c] += p[c];
            if (y >= h - band)
                for (int c = 0; c < 3; ++c) bottom[c] += p[c];
        }
    stbi_image_free(data);
    EXPECT_GT(colours.size(), 100u) << "the frame is nearly uniform";
    // Sky: blue over green. Grass: green over blue. A frame stored upside down fails both.
    EXPECT_GT(top[2], top[1]);
    EXPECT_GT(bottom[1], bottom[2]);
}

TEST_F(RenderTest, ScreenshotNeedsAFrameAndAWritablePath) {
    auto renderer = MakeRenderer();
    std::string error;
    // Nothing has been drawn yet, so the call has to fail for that reason even though the folder
    // can be written to.
    EXPECT_FALSE(renderer->Screenshot(std::filesystem::temp_directory_path() / "af-never.png", &error));
    EXPECT_NE(error.find("no frame"), std::string::npos);

    af::Engine engine;
    engine.AddSystem(renderer.get());
    AddCamera(engine);
    engine.Frame(1.0 / 60);
    engine.RemoveSystem(renderer.get());
    EXPECT_FALSE(renderer->Screenshot("/nonexistent-folder/shot.png", &error));
    // The same string held the earlier message, so finding the path in it shows that the second
    // failure was reported too.
    EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos);
}

TEST_F(RenderTest, ALabelChangesPixelsOnlyWhereItIsDrawn) {
    auto renderer = MakeRenderer();
    af::Engine engine;
    engine.AddSystem(renderer.get());
    AddCamera(engine);
    af::Object* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<af::UiRoot>();
    // The empty canvas is drawn first, so the label is the one thing that differs between the two
    // frames.
    engine.Frame(1.0 / 60);
    Frame before(*renderer);

    af::Object* o = engine.CreateObject("label", canvas);
    // The size is in canvas units, 1000 of them in a window 480 pixels wide, so the pixel area has
    // to be taken from ScreenRect after the layout has run.
    af::EnsureWidgetRect(*o).SetFixed({0, 0}, {0, 0}, {100, 100}, {1000, 200});
    auto* label = o->AddComponent<af::Label>("<b>ENEMY</b> DETECTED");
    label->SetFontSize(64);
    label->color = {1, 0.1f, 0.1f, 1};
    engine.Frame(1.0 / 60);
    Frame after(*renderer);
    engine.RemoveSystem(renderer.get());

    af::UiBox box = o->GetComponent<af::WidgetRect>()->ScreenRect();
    ASSERT_GT(box.w, 10);
    int inside = 0, outside = 0, reddish = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            // A pixel counts as changed above a summed difference of 30 out of 765, which lets
            // small rounding differences pass.
            bool changed = Difference(before.At(x, y), after.At(x, y)) > 30;
            bool in = box.Contains(static_cast<float>(x), static_cast<float>(y));
            (in ? inside : outside) += changed;
            if (in && changed && after.At(x, y).r > 2 * after.At(x, y).b) ++reddish;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // Half is enough because pixels on the edges of letters are blended with the sky behind them
    // and can fail the red test.
    EXPECT_GT(reddish, inside / 2);
}

TEST_F(RenderTest, FillsCoverTheirShare) {
    auto renderer = MakeRenderer();
    af::Engine engine;
    engine.AddSystem(renderer.get());
    AddCamera(engine);
    af::Object* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<af::UiRoot>();
    // Builds one magenta image with the given fill and returns its rectangle. ScreenRect is read
    // from it after the frame, when the layout is known.
    auto image = [&](af::UiBox at, af::FillMethod method, af::FillOrigin origin, float amount) {
        af::Object* o = engine.CreateObject("image", canvas);
        af::EnsureWidgetRect(*o).SetFixed({0, 0}, {0, 0}, {at.x, at.y}, {at.w, at.h});
        auto* v = o->AddComponent<af::ImageView>();
        v->color = {1, 0, 1, 1};
        v->fillMethod = method;
        v->fillOrigin = origin;
        v->SetFillAmount(amount);
        return o->GetComponent<af::WidgetRect>();
    };
    auto* bar = image({40, 40, 400, 100}, af::FillMethod::Horizontal, af::FillOrigin::Left, 0.5f);
    // A quarter filled from the bottom covers v from 0.75 to 1, so the probe at 0.9 is inside and
    // the one at 0.6 is outside.
    auto* column = image({40, 300, 100, 300}, af::FillMethod::Vertical, af::FillOrigin::Bottom, 0.25f);
    auto* ring = image({600, 200, 300, 300}, af::FillMethod::Radial360, af::FillOrigin::Top, 0.25f);
    engine.Frame(1.0 / 60);
    engine.RemoveSystem(renderer.get());
    Frame f(*renderer);

    // Takes one pixel at a fraction of the widget's full rectangle, with v counted from the top,
    // and asks whether it is magenta. The fractions refer to the whole widget, not to its filled
    // part.
    auto filled = [&](const af::WidgetRect* r, float u, float v) {
        const af::UiBox& b = r->ScreenRect();
        Pixel p = f.At(static_cast<int>(b.x + b.w * u), static_cast<int>(b.y + b.h * v));
        return p.r > 200 && p.g < 60 && p.b > 200;
    };
    EXPECT_TRUE(filled(bar, 0.25f, 0.5f));
    EXPECT_FALSE(filled(bar, 0.75f, 0.5f));
    EXPECT_TRUE(filled(column, 0.5f, 0.9f));
    EXPECT_FALSE(filled(column, 0.5f, 0.6f));
    // A quarter from the top, clockwise: the top-right quadrant only.
    EXPECT_TRUE(filled(ring, 0.75f, 0.25f));
    // This point lies about 0.64 of a side from the centre, beyond the 0.5 reached by a circle
    // drawn inside the square.
    EXPECT_TRUE(filled(ring, 0.95f, 0.05f));  // into the corner, not just a pie slice
    EXPECT_FALSE(filled(ring, 0.25f, 0.25f));
    EXPECT_FALSE(filled(ring, 0.75f, 0.75f));
}

TEST_F(RenderTest, AMissingFontIsReportedAndTextIsSkipped) {
    af::RendererSettings settings;
    settings.fontFolder = "/nonexistent-fonts";
    auto renderer = MakeRenderer(settings);
    ASSERT_TRUE(renderer);
    EXPECT_NE(renderer->FontError().find("/nonexistent-fonts/DejaVuSans.ttf"), std::string::npos);
    // The message must also name the package that provides the font, so that a user can act on it.
    EXPECT_NE(renderer->FontError().find("fonts-dejavu-core"), std::string::npos);
    af::Engine engine;
    engine.AddSystem(renderer.get());
    AddCamera(engine);
    af::Object* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<af::UiRoot>();
    engine.CreateObject("label", canvas)->AddComponent<af::Label>("still runs");
    engine.Frame(1.0 / 60);
    engine.RemoveSystem(renderer.get());
    // The label still counts as one UI command, although there is no font to draw its text with.
    EXPECT_EQ(renderer->Stats().uiCommands, 1);
}

TEST_F(RenderTest, ShapesShareGpuMeshesAndHiddenOnesAreCulled) {
    auto renderer = MakeRenderer();
    af::Engine engine;
    engine.AddSystem(renderer.get());
    AddCamera(engine, {0, 0, -40});
    for (int i = 0; i < 30; ++i) {
        af::Object* o = engine.CreateObject("box");
        // Six columns from x -5 to 5 and five rows from y -4 to 4, all in front of the camera at z
        // -40. Box heights run from 1.0 to 3.9, so no two boxes have the same size.
        o->localPosition = {static_cast<float>(i % 6) * 2 - 5, static_cast<float>(i / 6) * 2 - 4, 0};
        o->AddComponent<af::MeshVisual>()->SetBox({1, 1.0f + static_cast<float>(i) * 0.1f, 1});
        engine.CreateObject("wheel", o)->AddComponent<af::MeshVisual>()->SetCylinder(0.3f, 0.2f, af::Axis::X, 10);
    }
    af::Object* behind = engine.CreateObject("behind the camera");
    // The camera stands at z -40 and looks along +Z, so an object at z -80 is behind it.
    behind->localPosition = {0, 0, -80};
    behind->AddComponent<af::MeshVisual>();
    engine.Frame(1.0 / 60);
    engine.RemoveSystem(renderer.get());
    // One box mesh and one cylinder mesh serve all 60 visible instances. The differing heights
    // must therefore come from the instance and not from a new mesh per size.
    EXPECT_EQ(renderer->Stats().cachedMeshes, 2);
    EXPECT_EQ(renderer->Stats().meshInstances, 60);
    EXPECT_EQ(renderer->Stats().culledInstances, 1);
}

TEST_F(RenderTest, ShadowsDarkenTheGroundUnderACaster) {
    auto renderer = MakeRenderer();
    af::Engine engine;
    engine.AddSystem(renderer.get());
    af::Object* camera = AddCamera(engine, {0, 12, -12});
    camera->LookAt({0, 0, 0});
    // Light falling straight down puts the shadow right below the caster, over x and z from -1.5
    // to 1.5 on the ground's top at y 0.
    engine.CreateObject("sun")->AddComponent<af::Sun>()->direction = {0, -1, 0};
    af::Object* ground = engine.CreateObject("ground");
    ground->localPosition = {0, -0.5f, 0};
    ground->AddComponent<af::MeshVisual>()->SetBox({60, 1, 60});
    af::Object* caster = engine.CreateObject("caster");
    caster->localPosition = {0, 4, 0};
    caster->AddComponent<af::MeshVisual>()->SetBox({3, 1, 3});

    engine.Frame(1.0 / 60);
    // The point lies inside the shadow yet in plain view: the line from the camera to it has
    // dropped to about y 1.9 at the caster's near edge, under its bottom at 3.5. The projection is
    // read after a frame has been drawn with this camera.
    af::ScreenPoint spot = af::ProjectToScreen({0, 0, 0.5f}, renderer->CameraProjection(),
                                               static_cast<float>(window->Width()), static_cast<float>(window->Height()));
    ASSERT_TRUE(spot.inFront);
    Pixel lit = Frame(*renderer).At(static_cast<int>(spot.x), static_cast<int>(spot.y));
    renderer->SetShadowsEnabled(true);
    // If shadows could not be switched on, the comparison below would say nothing about them.
    ASSERT_TRUE(renderer->ShadowsEnabled());
    engine.Frame(1.0 / 60);
    Pixel shaded = Frame(*renderer).At(static_cast<int>(spot.x), static_cast<int>(spot.y));
    engine.RemoveSystem(renderer.get());
    // The shaded sum must fall below three quarters of the lit one: a lit sum of 400 needs a
    // shaded one under 300.
    EXPECT_LT(shaded.r + shaded.g + shaded.b, (lit.r + lit.g + lit.b) * 3 / 4);
}

// Hills with a ridge, big enough that distant chunks take coarse levels.
af::HeightfieldDesc Hills() {
    af::HeightfieldDesc d;
    d.sizeX = d.sizeZ = 480;
    // 480 m over 160 cells gives 3 m cells at full detail, so the 12 m and 24 m cells met further
    // down are four and eight times as coarse.
    d.resolution = 160;
    d.height = [](float x, float z) {
        // The height depends on x and z alone and stays within 14 m of zero, so separate builds
        // give the same ground and the cameras at 40 m and 120 m are clear of it.
        return 9 * std::sin(x * 0.031f) * std::cos(z * 0.023f) + 5 * std::sin(x * 0.11f + z * 0.07f);
    };
    d.bands = {{0, af::Rgba::Bytes(92, 120, 64)}, {1000, af::Rgba::Bytes(140, 150, 90)}};
    return d;
}

TEST_F(RenderTest, TheChunkedGroundAtFullDetailIsTheWholeMeshPixelForPixel) {
    af::RendererSettings settings;
    settings.terrainDetail.facetPixels = 0;  // level 0 everywhere
    // Every call makes its own renderer and engine, so no cached mesh or state passes from one
    // picture to the other. The returned Frame outlives both.
    auto draw = [&](bool chunked) {
        auto renderer = MakeRenderer(settings);
        af::Engine engine;
        engine.AddSystem(renderer.get());
        af::Object* camera = AddCamera(engine, {-150, 40, -200});
        camera->GetComponent<af::CameraView>()->fogDensity = 0.004f;
        camera->LookAt({0, 0, 0});
        auto* ground = engine.CreateObject("ground")->AddComponent<af::MeshVisual>();
        if (chunked) ground->SetHeightfield(Hills());
        else ground->SetMesh(af::BuildHeightfieldMesh(Hills()));
        engine.Frame(1.0 / 60);
        engine.RemoveSystem(renderer.get());
        // Shows that the run took the path it was meant to: terrain triangles are counted for the
        // chunked ground and not for the plain mesh.
        EXPECT_EQ(renderer->Stats().terrainTriangles > 0, chunked);
        return Frame(*renderer);
    };
    Frame whole = draw(false), chunked = draw(true);
    ASSERT_EQ(whole.pixels.size(), chunked.pixels.size());
    int different = 0;
    // A summed difference of up to 3 is allowed for rounding; anything larger counts as a
    // different pixel.
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x) different += Difference(whole.At(x, y), chunked.At(x, y)) > 3;
    EXPECT_EQ(different, 0);
}

TEST_F(RenderTest, NoSkyShowsThroughTheGroundWhereItsLevelsMeet) {
    af::RendererSettings settings;
    settings.terrainDetail = {30, 1e6f};  // coarse levels soon, whatever the error: many seams
    auto renderer = MakeRenderer(settings);
    af::Engine engine;
    engine.AddSystem(renderer.get());
    // Looking steeply down from above: nothing but ground in the picture, near chunks at 12 m
    // cells and far ones at 24 m.
    af::Object* camera = AddCamera(engine, {0, 120, 0});
    auto* view = camera->GetComponent<af::CameraView>();
    // Magenta is far from the greens of the ground, so a pixel of background seen through a seam
    // cannot be taken for terrain.
    view->clearColor = view->fogColor = {1, 0, 1, 1};
    camera->LookAt({0, 0, 60});
    auto* ground = engine.CreateObject("ground")->AddComponent<af::MeshVisual>();
    ground->SetHeightfield(Hills());
    engine.Frame(1.0 / 60);
    engine.RemoveSystem(renderer.get());
    const af::RenderStats& stats = renderer->Stats();
    EXPECT_LT(stats.terrainChunks, 100) << "chunks behind the camera are not drawn";
    const size_t full = ground->Terrain()->TriangleCount(0);
    EXPECT_LT(stats.terrainTriangles, static_cast<long long>(full) / 4) << "the far ground is coarse";
    Frame f(*renderer);
    int sky = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            Pixel p = f.At(x, y);
            // The limits are looser than pure magenta so that a gap partly blended with the ground
            // is counted as well.
            sky += p.r > 150 && p.g < 80 && p.b > 150;
        }
    EXPECT_EQ(sky, 0) << "pixels of sky between the ground's chunks";
}

TEST_F(RenderTest, ACloseRequestReachesTheListenerAndQuits) {
    auto renderer = MakeRenderer();
    af::Engine engine;
    engine.AddSystem(renderer.get());
    int seen = 0;
    window->SetEventListener([&](const SDL_Event& e) { seen += e.type == SDL_QUIT; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    engine.Frame(1.0 / 60);
    // The listener refers to the local variable seen, while the window outlives this test, so it
    // must be taken off before the function returns.
    window->SetEventListener(nullptr);
    engine.RemoveSystem(renderer.get());
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(engine.QuitRequested());
}

// The shaders are kept inside what OpenGL ES 3.00 accepts; this holds them to it.
TEST(RenderOnOpenGlEs, TheSameShadersBuildAndDraw) {
    std::string error;
    // This test opens its own window because the suite's shared one has a desktop GL context. It
    // is declared ahead of the renderer, so the renderer is destroyed while its window still
    // exists.
    auto window = OpenWindow(true, &error);
    if (!window) GTEST_SKIP() << "no OpenGL ES 3.0 context here (" << error << ")";
    af::RendererSettings settings;
    settings.shadows = af::ShadowMode::On;  // build the shadowed variant too
    auto renderer = af::Renderer::Create(*window, settings, &error);
    ASSERT_TRUE(renderer) << error;
    af::Engine engine;
    engine.AddSystem(renderer.get());
    af::BuildDemoScene(engine, {});
    engine.Frame(1.0 / 60);
    engine.Frame(1.0 / 60);
    engine.RemoveSystem(renderer.get());
    Frame f(*renderer);
    ASSERT_GT(f.width, 0);
    std::set<int> colours;
    // Sampling every third pixel both ways reads about a ninth of the frame, 14400 pixels at 480
    // by 270, which is plenty to find 100 colours.
    for (int y = 0; y < f.height; y += 3)
        for (int x = 0; x < f.width; x += 3) {
            Pixel p = f.At(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 100u);
}

} // namespace
