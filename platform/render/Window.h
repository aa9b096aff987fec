#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (or OpenGL ES 3.0 on
// request, which the same shaders also compile for). Works on a desktop, under Xvfb and with
// SDL_VIDEODRIVER=offscreen, where Mesa's software rasteriser draws through EGL.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace af {

class Engine;

struct WindowSettings {
    std::string title = "Armorfall";
    int width = 1280;   // pixels
    int height = 720;
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;
    bool openGlEs = false;  // an OpenGL ES 3.0 context instead of desktop 3.3 core

    // Reads `--width W`, `--height H` (or `--width=W`) and `--no-vsync` from a command line and
    // leaves every other argument alone. False, with a message naming the option, for a value
    // that is not a whole number of pixels in 64..16384.
    bool ReadArguments(int argc, const char* const* argv, std::string* error);
};

class Window {
public:
    // Null, with the reason in `error`, when no window or GL context can be had (no display,
    // no GL driver); callers fall back to headless or skip.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The input layer subscribes here; every event is passed on before the window reacts to it.
    void SetEventListener(std::function<void(const SDL_Event&)> listener);
    // Drains the event queue. A close request asks the engine to quit; a resize updates the size.
    void PumpEvents(Engine& engine);
    void Swap();
    void SetVsync(bool on);
    // The pointer held by the window and hidden, its motion reported as relative moves (mouse
    // look), or free again. False when the system refuses (said once in the log); the pointer
    // then stays free and its moves still come with their motion.
    bool CapturePointer(bool on);
    bool PointerCaptured() const { return captured; }

    // Drawable size in pixels (can differ from the window size on high-density screens).
    int Width() const { return width; }
    int Height() const { return height; }
    bool IsOpenGlEs() const { return es; }
    // What the driver calls itself, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& RendererName() const { return rendererName; }
    // Mesa's llvmpipe/softpipe and other CPU rasterisers: the renderer keeps costly passes off.
    bool IsSoftwareRasterizer() const;
    SDL_Window* Handle() const { return window; }

private:
    Window() = default;
    void UpdateSize();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::function<void(const SDL_Event&)> listener;
    int width = 0;
    int height = 0;
    bool es = false;
    bool captured = false;
    bool captureRefused = false;
    std::string rendererName;
};

} // namespace af
