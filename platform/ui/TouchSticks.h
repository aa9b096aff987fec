#pragma once
// The on-screen sticks of a phone: a finger that no canvas took becomes a stick where it went
// down. On the left half of the screen it drives (up is forward, sideways steers); on the right
// half it lays the gun (sideways turns the turret, up raises the gun). A second finger on the
// same half takes that stick over. Each is drawn as a ring with a knob on a canvas of its own
// above the HUD; the deflection goes to the input layer's on-screen axes.
#include <map>

#include "PointerRouter.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {

class DriveActions;
class Engine;
class UiRoot;

class TouchSticks : public FingerListener {
public:
    static constexpr int SortOrder = 500;             // over the HUD, under popups' own canvases
    static constexpr float RadiusShare = 0.11f;       // of the screen's height: full deflection
    static constexpr const char* RingSprite = "play/stick-ring";
    static constexpr const char* KnobSprite = "play/stick-knob";

    TouchSticks(Engine& engine, DriveActions& actions) : engine(engine), actions(actions) {}

    // The window's size in pixels: the halves and the sticks' reach follow it.
    void SetScreenSize(float width, float height);

    void FingerDown(int pointer, float x, float y) override;
    void FingerMove(int pointer, float x, float y) override;
    void FingerUp(int pointer) override;
    void ReleaseFingers() override;

    enum class Role { Drive, Aim };
    // Whether a stick is held, for tests and the HUD.
    bool Held(Role role) const;

private:
    struct Stick {
        Role role = Role::Drive;
        Vec3 origin;  // screen pixels (x, y)
    };

    float Radius() const;
    void Move(const Stick& stick, float x, float y);
    void Release(Role role);
    void EnsureCanvas();
    void Show(Role role, bool shown, float originX, float originY, float knobX, float knobY);

    Engine& engine;
    DriveActions& actions;
    std::map<int, Stick> sticks;
    Handle<UiRoot> canvas;
    float screenWidth = 1280;
    float screenHeight = 720;
};

} // namespace af
