// render-demo: draws the demo battlefield in a window, or offscreen, and can save a PNG.
//   render-demo [--frames N] [--screenshot FILE.png] [--width W] [--height H] [--tanks N]
//               [--rain 0..1] [--shadows auto|on|off] [--gles] [--no-ui] [--no-vsync]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/Label.h"
#include "platform/render/demo/DemoScene.h"

namespace {

constexpr const char* Help = R"(render-demo: the renderer's test battlefield.
  --frames N           draw N frames and exit (default: until the window closes)
  --screenshot FILE    write the last frame as a PNG on exit
  --width W, --height H   window size in pixels (default 1280x720)
  --tanks N            tanks in view (default 16)
  --rain X             rain intensity 0..1 (default 0.6; 0 for a dry day)
  --shadows MODE       auto (default: off under a software rasteriser), on, off
  --gles               ask for an OpenGL ES 3.0 context
  --no-ui              leave out the widgets
  --no-vsync           do not wait for the display
Runs under Xvfb or with SDL_VIDEODRIVER=offscreen for screenshots without a display.
)";

bool ReadNumber(std::string_view option, const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (!end || *end || !(v >= lo && v <= hi)) {
        std::fprintf(stderr, "render-demo: %.*s expects a number from %g to %g, got '%s'\n",
                     static_cast<int>(option.size()), option.data(), lo, hi, text);
        return false;
    }
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    af::WindowSettings windowSettings;
    windowSettings.title = "Armorfall render demo";
    af::RendererSettings rendererSettings;
    rendererSettings.presentLate = true;
    af::DemoOptions demo;
    long frames = 0;
    std::string screenshot;

    std::string error;
    if (!windowSettings.ReadArguments(argc, argv, &error)) {
        std::fprintf(stderr, "render-demo: %s\n", error.c_str());
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "render-demo: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        double number = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return 0;
        } else if (a == "--frames") {
            if (!ReadNumber(a, value(), 1, 1e7, number)) return 2;
            frames = static_cast<long>(number);
        } else if (a == "--screenshot") {
            screenshot = value();
        } else if (a == "--width" || a == "--height") {
            ++i;  // read by WindowSettings
        } else if (a == "--tanks") {
            if (!ReadNumber(a, value(), 0, 400, number)) return 2;
            demo.tanks = static_cast<int>(number);
        } else if (a == "--rain") {
            if (!ReadNumber(a, value(), 0, 1, number)) return 2;
            demo.rain = static_cast<float>(number);
        } else if (a == "--shadows") {
            std::string_view mode = value();
            if (mode == "auto") rendererSettings.shadows = af::ShadowMode::Auto;
            else if (mode == "on") rendererSettings.shadows = af::ShadowMode::On;
            else if (mode == "off") rendererSettings.shadows = af::ShadowMode::Off;
            else {
                std::fprintf(stderr, "render-demo: --shadows expects auto, on or off, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--gles") {
            windowSettings.openGlEs = true;
        } else if (a == "--no-ui") {
            demo.widgets = false;
        } else if (a == "--no-vsync" || a.starts_with("--width=") || a.starts_with("--height=")) {
        } else {
            std::fprintf(stderr, "render-demo: unknown option '%s' (try --help)\n", argv[i]);
            return 2;
        }
    }

    auto window = af::Window::Open(windowSettings, &error);
    if (!window) {
        std::fprintf(stderr, "render-demo: %s\n", error.c_str());
        return 1;
    }
    auto renderer = af::Renderer::Create(*window, rendererSettings, &error);
    if (!renderer) {
        std::fprintf(stderr, "render-demo: %s\n", error.c_str());
        return 1;
    }

    // A fixed step makes a given frame of the demo look the same on every run.
    af::EngineSettings engineSettings;
    engineSettings.fixedFrameTime = 1.0 / 60.0;
    af::Engine engine(engineSettings);
    engine.AddSystem(renderer.get());
    af::DemoScene scene = af::BuildDemoScene(engine, demo);

    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto windowStart = start;
    long framesInWindow = 0;
    long drawn = 0;
    double fps = 0;
    while (!engine.QuitRequested() && (frames == 0 || drawn < frames)) {
        engine.Frame(1.0 / 60.0);
        ++drawn;
        ++framesInWindow;
        double seconds = std::chrono::duration<double>(Clock::now() - windowStart).count();
        if (seconds >= 0.5) {
            fps = static_cast<double>(framesInWindow) / seconds;
            framesInWindow = 0;
            windowStart = Clock::now();
            if (scene.status) {
                const auto& s = renderer->Stats();
                char line[160];
                std::snprintf(line, sizeof line, "%.0f fps  %d meshes  %d particles  shadows %s", fps,
                              s.meshInstances, s.particles, renderer->ShadowsEnabled() ? "on" : "off");
                scene.status->SetText(line);
            }
        }
    }
    double total = std::chrono::duration<double>(Clock::now() - start).count();
    const auto& s = renderer->Stats();
    std::printf("render-demo: %ld frames in %.2f s (%.1f fps) at %dx%d on %s; shadows %s; %d mesh instances, "
                "%lld triangles, %d draw calls, %d particles\n",
                drawn, total, total > 0 ? static_cast<double>(drawn) / total : 0.0, window->Width(), window->Height(),
                window->RendererName().c_str(), renderer->ShadowsEnabled() ? "on" : "off", s.meshInstances,
                s.triangles, s.drawCalls, s.particles);
    if (!renderer->FontError().empty()) std::fprintf(stderr, "render-demo: %s\n", renderer->FontError().c_str());
    if (!screenshot.empty()) {
        if (!renderer->Screenshot(screenshot, &error)) {
            std::fprintf(stderr, "render-demo: screenshot: %s\n", error.c_str());
            return 1;
        }
        std::printf("render-demo: wrote %s\n", screenshot.c_str());
    }
    engine.RemoveSystem(renderer.get());
    return 0;
}
