// armorfall-icon: draws the game's icon with the game's own renderer at build time: one of the
// authored tanks (assets/tanks/<name>.json), built by the same templates a battle uses, seen
// from the front quarter, cropped to the tank and written as <out>/armorfall-<N>.png for each
// size. Needs a GL context; it asks SDL for the offscreen driver (EGL, no display), so it runs
// on a build machine. Exits non-zero, saying why, when it cannot draw or the picture is empty.
//   armorfall-icon --assets DIR --out DIR [--tank T-34] [--sizes 16,32,...] [--frame PX]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/scenes/TankTemplates.h"
#include "packaging/icon/IconImage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/Sun.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Help = R"(armorfall-icon: draws the Armorfall icon with the game's renderer.
  --assets DIR     the game's data (assets/), for the tank's template
  --out DIR        where armorfall-<N>.png are written
  --tank NAME      the tank drawn (default T-34)
  --sizes LIST     icon sizes in pixels, comma-separated (default 16,22,24,32,48,64,128,256,512)
  --frame PX       size of the frame drawn before it is shrunk (default 1536)
Draws offscreen (SDL_VIDEODRIVER=offscreen, EGL); needs Mesa's EGL and GL drivers
(libegl1, libgl1-mesa-dri) on a machine without a GPU.
)";

int Fail(const std::string& why) {
    std::fprintf(stderr, "armorfall-icon: %s\n", why.c_str());
    return 1;
}

bool ParseSizes(const std::string& text, std::vector<int>& sizes) {
    sizes.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || v < 8 || v > 1024) return false;
        sizes.push_back(static_cast<int>(v));
    }
    return !sizes.empty();
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The tank on a low-poly plinth of grass and earth, its turret turned a little towards the
// viewer and the gun raised, lit from over the viewer's left shoulder; the camera looks down on
// its front quarter. The plinth keeps the picture readable on dark and light panels alike.
af::Object* BuildScene(af::Engine& engine, const TankDefinition& definition) {
    // The tracks' lowest point, below the tank's root where the wheels hang at rest.
    const auto& wheels = definition.wheels;
    const float ground = -(wheels.restLength - definition.StaticSag()) - wheels.radius - 0.05f;
    const float radius = 0.5f * definition.hull.size.z + 0.9f;
    af::Object* plinth = engine.CreateObject("Plinth");
    plinth->localPosition = {0, ground - 0.65f, wheels.offsetZ};
    auto* earth = plinth->AddComponent<af::MeshVisual>();
    earth->SetCylinder(radius, 1.1f, af::Axis::Y, 9);
    earth->color = af::Rgba::Bytes(116, 86, 58);
    af::Object* topsoil = engine.CreateObject("Topsoil", plinth);
    topsoil->localPosition = {0, 0.55f, 0};
    auto* steppe = topsoil->AddComponent<af::MeshVisual>();
    steppe->SetCylinder(radius + 0.12f, 0.2f, af::Axis::Y, 9);
    steppe->color = af::Rgba::Bytes(178, 164, 108);

    af::Object* tank = engine.Instantiate(TankTemplates::TankTemplate(definition.name), {0, 0, 0}, af::Quat::Identity());
    if (!tank) return nullptr;
    if (af::Object* turret = tank->FindChild("Turret")) {
        turret->localRotation = af::Quat::AngleAxis(-28, af::Vec3::Up());
        if (af::Object* gun = turret->FindChild("Gun")) gun->localRotation = af::Quat::AngleAxis(-6, af::Vec3::Right());
    }
    af::Object* sunObject = engine.CreateObject("Sun");
    auto* sun = sunObject->AddComponent<af::Sun>();
    sun->direction = {0.62f, -0.75f, -0.2f};
    sun->intensity = 1.1f;
    sun->ambient = af::Rgba::Bytes(86, 94, 108);

    af::Object* camera = engine.CreateObject("Camera");
    camera->localPosition = {-17.5f, 8.5f, 18.0f};
    camera->LookAt({0, 0.2f, 0.4f});
    auto* view = camera->AddComponent<af::CameraView>();
    view->fieldOfView = 24;
    view->nearPlane = 1;
    view->farPlane = 200;
    view->fogDensity = 0;
    return tank;
}

std::vector<std::uint8_t> DrawOver(af::Engine& engine, af::Renderer& renderer, const af::Rgba& sky, int& width, int& height) {
    for (af::CameraView* view : engine.FindAll<af::CameraView>()) view->clearColor = view->fogColor = sky;
    engine.Frame(0);
    return renderer.ReadPixels(width, height);
}

} // namespace

int main(int argc, char** argv) {
    fs::path assets, out;
    std::string tankName = "T-34";
    std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};
    int frame = 1536;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return 0;
        }
        if (i + 1 >= argc) return Fail("unknown option or missing value: " + a + " (see --help)");
        std::string value = argv[++i];
        if (a == "--assets") assets = value;
        else if (a == "--out") out = value;
        else if (a == "--tank") tankName = value;
        else if (a == "--sizes") {
            if (!ParseSizes(value, sizes)) return Fail("--sizes expects sizes from 8 to 1024 separated by commas, got '" + value + "'");
        } else if (a == "--frame") {
            char* end = nullptr;
            long v = std::strtol(value.c_str(), &end, 10);
            if (*end || v < 256 || v > 4096) return Fail("--frame expects 256 to 4096 pixels, got '" + value + "'");
            frame = static_cast<int>(v);
        } else return Fail("unknown option " + a + " (see --help)");
    }
    if (assets.empty() || out.empty()) return Fail("--assets and --out are required (see --help)");

    // Never a window on the developer's desktop: the offscreen driver draws through EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    af::Log::SetMinimumLevel(af::LogLevel::Warning);
    af::WindowSettings windowSettings;
    windowSettings.title = "armorfall-icon";
    windowSettings.width = windowSettings.height = frame;
    windowSettings.vsync = false;
    windowSettings.resizable = false;
    windowSettings.hidden = true;
    std::string error;
    auto window = af::Window::Open(windowSettings, &error);
    if (!window)
        return Fail("no GL context to draw the icon with: " + error +
                    " (the icon is drawn at build time through EGL; install libegl1 and libgl1-mesa-dri, "
                    "or configure with -DARMORFALL_PACKAGING=OFF to build without the install files)");
    af::RendererSettings rendererSettings;
    rendererSettings.shadows = af::ShadowMode::Off;  // the same picture on a GPU and on llvmpipe
    auto renderer = af::Renderer::Create(*window, rendererSettings, &error);
    if (!renderer) return Fail("the renderer cannot start: " + error);

    af::Engine engine;
    af::PhysicsWorld physics(engine);
    const TankDefinition* definition = nullptr;
    std::vector<TankDefinition> tanks;
    try {
        tanks = TankTemplates::RegisterAll(engine, assets);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    for (const TankDefinition& d : tanks)
        if (d.name == tankName) definition = &d;
    if (!definition) return Fail("no tank '" + tankName + "' in " + (assets / "tanks").string());
    engine.AddSystem(renderer.get());
    BuildScene(engine, *definition);

    int width = 0, height = 0, width2 = 0, height2 = 0;
    auto overBlack = DrawOver(engine, *renderer, af::Rgba::Bytes(0, 0, 0), width, height);
    auto overWhite = DrawOver(engine, *renderer, af::Rgba::Bytes(255, 255, 255), width2, height2);
    engine.RemoveSystem(renderer.get());
    if (overBlack.empty() || width != width2 || height != height2) return Fail("the renderer drew no frame");

    icon::Image picture = icon::SeparateFromSky(overBlack, overWhite, width, height, 2);
    icon::Box bounds = icon::OpaqueBounds(picture);
    if (bounds.width == 0) return Fail("the frame shows no tank (is the camera looking at it?)");
    if (bounds.x == 0 || bounds.y == 0 || bounds.x + bounds.width == width || bounds.y + bounds.height == height)
        return Fail("the tank touches the frame's edge; the camera is too close");
    icon::Image square = icon::CropSquare(picture, bounds, 0.03f);

    std::error_code code;
    fs::create_directories(out, code);
    for (int size : sizes) {
        icon::Image scaled = icon::Resample(square, size);
        float coverage = icon::Coverage(scaled);
        if (coverage < 0.2f || coverage > 0.9f)
            return Fail("the " + std::to_string(size) + " px icon is " + std::to_string(static_cast<int>(coverage * 100)) +
                        " % tank; expected a tank on a clear background");
        auto png = icon::EncodePng(icon::ToStraightRgba8(scaled), size, size);
        fs::path file = out / ("armorfall-" + std::to_string(size) + ".png");
        if (png.empty() || !WriteFile(file, png)) return Fail("cannot write " + file.string());
    }
    std::printf("armorfall-icon: %s at %zu sizes in %s (%s)\n", tankName.c_str(), sizes.size(), out.c_str(),
                window->RendererName().c_str());
    return 0;
}
