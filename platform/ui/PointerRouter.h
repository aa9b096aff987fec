#pragma once
// Where a mouse button or a finger goes. The game's input events (already translated from the
// window's, see platform/input/sdl) come here before the input layer: a press is offered to the
// screen canvases first, the highest sortOrder first (a popup, an advertisement card, the HUD's
// buttons), and only what none of them takes goes on. A mouse press the UI took never reaches
// the input layer, so tapping the pause button with the mouse does not also fire the gun, and
// dragging on a widget does not turn the turret. A finger no canvas takes goes to the finger
// listener (the on-screen sticks) and on to the input layer.
#include <cstdint>
#include <map>

#include "platform/engine/Handle.h"
#include "platform/input/InputEvent.h"

namespace af {

class Engine;
class Object;
class UiRoot;

// Gets the fingers no canvas took. Pointer ids are the router's (small, stable while down).
class FingerListener {
public:
    virtual ~FingerListener() = default;
    virtual void FingerDown(int pointer, float x, float y) = 0;
    virtual void FingerMove(int pointer, float x, float y) = 0;
    virtual void FingerUp(int pointer) = 0;
    // Every finger is gone at once (focus lost, a scene load).
    virtual void ReleaseFingers() = 0;
};

// The object a press at a screen point would go to: the topmost object that catches pointers on
// the topmost canvas that has one there (the order presses are offered in); null when none.
Object* PointerTarget(Engine& engine, float x, float y);

class PointerRouter {
public:
    static constexpr int MousePointer = -1;

    explicit PointerRouter(Engine& engine) : engine(engine) {}

    void SetFingerListener(FingerListener* value) { fingers = value; }

    // True when the UI took the event: it goes no further. Every other event (keys, the wheel,
    // fingers on the sticks, a mouse press on the battle) is the input layer's.
    bool Route(const InputEvent& event);
    // Lets go of every press the UI holds and every finger (a scene load, focus lost).
    void ReleaseAll();

    // Offers a press to the canvases; the one that took it, or null.
    UiRoot* OfferDown(float x, float y, int pointer);

private:
    struct Owner {
        Handle<UiRoot> canvas;  // the canvas that took the press (empty once it is gone)
        bool ui = false;        // false: a finger on the sticks
    };

    int FingerPointer(std::int64_t touch);
    bool Up(int pointer, float x, float y);

    Engine& engine;
    FingerListener* fingers = nullptr;
    std::map<int, Owner> owners;
    std::map<std::int64_t, int> touchPointers;
    int nextPointer = 1;
};

} // namespace af
