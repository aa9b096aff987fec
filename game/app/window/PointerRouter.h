#pragma once
// Where a mouse button or a finger goes. The window's events come here before the input layer:
// a press is offered to the screen canvases first, the highest sortOrder first (a popup, an
// advertisement card, the HUD's buttons), and only what none of them takes goes on to the
// driving. A mouse press the UI took never reaches the input layer, so tapping the pause
// button with the mouse does not also fire the gun.
//
// A finger the UI does not take becomes an on-screen stick where it went down: on the left half
// of the screen it drives (up is forward, sideways steers), on the right half it lays the gun
// (sideways turns the turret, up raises the gun). Both are drawn as a ring with a knob.
#include <SDL.h>

#include <cstdint>
#include <map>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {
class Engine;
class InputSystem;
class Object;
class Renderer;
class SdlInput;
class UiRoot;
}

namespace app {

// Round pictures for the HUD's reload ring and fire button, registered with the sticks'.
inline constexpr const char* HudRingSprite = "play/hud-ring";
inline constexpr const char* HudDiscSprite = "play/hud-disc";

class PointerRouter {
public:
    static constexpr int MousePointer = -1;
    static constexpr int StickSortOrder = 500;  // over the HUD, under popups' own canvases
    static constexpr float StickRadiusShare = 0.11f;  // of the screen's height: full deflection

    PointerRouter(af::Engine& engine, af::SdlInput& sdl, af::InputSystem& input);
    // Procedural pictures for the sticks and the HUD; without them they are plain squares.
    static void RegisterSprites(af::Renderer& renderer);

    void Handle(const SDL_Event& event, int windowWidth, int windowHeight);
    // Lets go of every stick and press (a scene load, focus lost).
    void ReleaseAll();

    // Offers a press to the canvases; the one that took it, or null.
    af::UiRoot* OfferDown(float x, float y, int pointer);

private:
    enum class StickRole { Drive, Aim };
    struct Stick {
        StickRole role = StickRole::Drive;
        af::Vec3 origin;  // screen pixels (x, y)
    };
    struct Owner {
        af::Handle<af::UiRoot> canvas;  // a UI press; empty for a stick
        bool stick = false;
    };

    int FingerPointer(SDL_FingerID finger);
    void PointerUp(int pointer, float x, float y);
    void MoveStick(const Stick& stick, float x, float y, float screenHeight);
    void ReleaseStick(StickRole role);
    void EnsureStickCanvas();
    void ShowStick(StickRole role, bool shown, float originX, float originY, float knobX, float knobY);

    af::Engine& engine;
    af::SdlInput& sdl;
    af::InputSystem& input;
    std::map<int, Owner> owners;
    std::map<int, Stick> sticks;
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 1;
    af::Handle<af::UiRoot> stickCanvas;
};

} // namespace app
