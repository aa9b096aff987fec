#pragma once
// The SDL back end of the input layer: the one place where the window's SDL events become the
// game's input events. The window hands every event to Handle(); what it makes goes to the sink
// (by default the InputSystem's queue, applied at the next frame start; the windowed game routes
// it through the UI's pointer router first). Only the windowed front end links this.
#include <SDL.h>

#include <functional>
#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/input/InputSystem.h"

namespace af {

// SDL's code for a key's position, as the game's key; Key::Unknown for keys the game ignores.
Key KeyFromScancode(SDL_Scancode code);

class SdlInput {
public:
    using Sink = std::function<void(const InputEvent&)>;
    explicit SdlInput(InputSystem& system);
    // Where the events go from now on; empty: the InputSystem's queue again.
    void SetSink(Sink value) { sink = std::move(value); }
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Starts SDL's gamepad support so that pads plugged in (also those present now) announce
    // themselves. False, with one logged line, when it cannot; the game goes on without pads.
    bool EnableGamepads();

    void Handle(const SDL_Event& event);

    // Fingers arrive as fractions of the window; this turns them into the window coordinates the
    // mouse uses. Kept up to date by the window's resize events.
    void SetWindowSize(int width, int height);

private:
    void Queue(const InputEvent& e) {
        if (sink)
            sink(e);
        else
            system.Queue(e);
    }
    void OpenGamepad(int deviceIndex);
    void CloseGamepad(SDL_JoystickID id);

    InputSystem& system;
    Sink sink;
    std::vector<SDL_GameController*> pads;
    float windowWidth = 1;
    float windowHeight = 1;
    bool gamepadsEnabled = false;
};

} // namespace af
