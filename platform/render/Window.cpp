/*
 * Opens one SDL window with an OpenGL context, passes its events to a listener and the engine, and
 * controls vsync and pointer capture. Open turns the settings into SDL attributes, a window, a
 * context and then driver queries, in an order where later steps rely on earlier ones. A failed
 * video start, window, context or version check yields null and a reason. The cached drawable size
 * follows resizes only while PumpEvents is being called.
 */
#include <epoxy/gl.h>

#include "platform/render/Window.h"

#include <charconv>
#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace af {
namespace {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "800px" ends early and is refused, as are an empty text and a value too large for int. `out`
// changes only on success.
bool ParsePixels(const char* option, std::string_view text, int& out, std::string* error) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 64 || value > 16384) {
        if (error)
            *error = std::string(option) + " expects a whole number of pixels from 64 to 16384, got '" +
                     std::string(text) + "'";
        return false;
    }
    out = value;
    return true;
}

} // namespace

bool WindowSettings::ReadArguments(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        for (const char* option : {"--width", "--height"}) {
            std::string_view name = option;
            int& target = name == "--width" ? width : height;
            if (arg == name) {
                if (i + 1 >= argc) {
                    if (error) *error = std::string(option) + " needs a value in pixels";
                    return false;
                }
                // Stepping `i` here consumes the value, so the outer loop does not read it as an
                // option; `--width --no-vsync` therefore fails on the text "--no-vsync".
                if (!ParsePixels(option, argv[++i], target, error)) return false;
            } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
                // In `--width=800` the name takes 7 characters, so the value starts at index 8.
                if (!ParsePixels(option, arg.substr(name.size() + 1), target, error)) return false;
            }
        }
        if (arg == "--no-vsync") vsync = false;
    }
    return true;
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
        if (error) *error = what;
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot start SDL video (is there a display, or SDL_VIDEODRIVER=offscreen?): ") +
                    SDL_GetError());

    std::unique_ptr<Window> w(new Window());
    w->es = settings.openGlEs;
    SDL_GL_ResetAttributes();
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, w->es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, w->es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into the renderer's own framebuffer, so the window needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    w->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 settings.width, settings.height, flags);
    if (!w->window) {
        // The text is copied before the shutdown, which may replace SDL's error. The destructor
        // skips that shutdown when there is no window, so it happens here.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("cannot open a window: " + reason);
    }
    w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) {
        std::string reason = SDL_GetError();
        return fail(std::string("cannot create an OpenGL ") + (w->es ? "ES 3.0" : "3.3 core") + " context: " + reason);
    }
    SDL_GL_MakeCurrent(w->window, w->context);
    // Epoxy gives ten times the major version plus the minor, so 3.3 reads as 33. It asks the
    // current context, hence the call after SDL_GL_MakeCurrent.
    int version = epoxy_gl_version();
    if (version < 30) return fail("the OpenGL driver offers version " + std::to_string(version) + ", 3.3 is needed");
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w->rendererName = name ? name : "unknown";
    w->SetVsync(settings.vsync);
    w->UpdateSize();
    Log::Info("render: " + std::string(w->es ? "OpenGL ES " : "OpenGL ") +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " + w->rendererName);
    return w;
}

Window::~Window() {
    if (captured) SDL_SetRelativeMouseMode(SDL_FALSE);
    // Teardown runs in reverse order of creation: the context goes before its window, and the
    // window before the video subsystem.
    if (context) SDL_GL_DeleteContext(context);
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Window::SetEventListener(std::function<void(const SDL_Event&)> l) { listener = std::move(l); }

void Window::PumpEvents(Engine& engine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (listener) listener(event);
        if (event.type == SDL_QUIT) engine.Quit();
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) engine.Quit();
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
        }
    }
}

bool Window::CapturePointer(bool on) {
    if (on == captured) return true;
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) {
        if (on && !captureRefused)
            Log::Info(std::string("window: the pointer cannot be captured here (") + SDL_GetError() +
                      "); the mouse still aims, the pointer stays free");
        captureRefused = true;
        captured = false;
        // A refused capture returns false; a refused release returns true, and the pointer is
        // recorded as free either way.
        return !on;
    }
    captured = on;
    return true;
}

void Window::Swap() { SDL_GL_SwapWindow(window); }

void Window::SetVsync(bool on) {
    // Adaptive first, where the driver has it; a refusal is harmless (offscreen has no vsync).
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::UpdateSize() {
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0) SDL_GetWindowSize(window, &width, &height);
}

bool Window::IsSoftwareRasterizer() const {
    // The match is a case-sensitive search anywhere in the name, so the "unknown" stored for a
    // missing name counts as hardware.
    for (const char* marker : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
        if (rendererName.find(marker) != std::string::npos) return true;
    return false;
}

} // namespace af
