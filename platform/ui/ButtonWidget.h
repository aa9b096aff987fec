#pragma once
// A button: a rectangle that runs its click handlers when a pointer goes down and up on it.
// It tints the image on its own object by state (normal, pressed, disabled).
#include "HandlerList.h"
#include "UiTypes.h"
#include "platform/engine/Component.h"

namespace af {

class ButtonWidget : public Component {
public:
    HandlerList<> onClick;
    bool interactable = true;

    UiColor normalTint = UiColor::White();
    UiColor pressedTint{0.78f, 0.78f, 0.78f, 1};
    UiColor disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable here and in every fade group above, and on an active object.
    bool IsClickable() const;
    // Runs the click handlers as a tap would (the tutorial's scripted taps use it); nothing
    // happens, and false comes back, when the button is not clickable.
    bool Click();

    bool IsPressed() const { return pressedBy > 0; }

protected:
    void OnCreate() override;
    // Hiding a button ends the presses on it, even if it is shown again before the pointer
    // lifts.
    void OnDisable() override {
        pressedBy = 0;
        ++pressEpoch;
    }

private:
    friend class UiRoot;
    // Runs every click handler; one that throws is reported by the engine and the rest still run.
    void NotifyClick();

    int pressedBy = 0;  // pointers held down on it
    unsigned pressEpoch = 0;
};

// Interactable through every fade group from `object` up to the root of its tree.
bool GroupsAllowInteraction(const Object& object);

} // namespace af
