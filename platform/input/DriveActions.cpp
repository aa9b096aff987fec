/*
 * Merges keyboard, mouse, gamepad and on-screen input into one value per axis and a held and
 * pressed flag per button. Two constant tables bind keys and buttons to actions, while sticks,
 * triggers, mouse motion and wheel are wired directly in ReadAxis. Update reads an InputState that
 * must already hold the frame's events and stores the results; the getters return those until the
 * next Update, and only Consume alters them in between. The touch calls write to arrays of their
 * own, which wait there for the next Update.
 */
#include "DriveActions.h"

#include <cmath>
#include <initializer_list>

#include "platform/engine/Log.h"
#include "platform/engine/Math.h"

namespace af {
namespace {

struct KeyPair {
    Key negative, positive;
};

// All pairs of one axis act as a single source, so W held together with Down cancels to 0.
struct AxisKeys {
    DriveAxis axis;
    std::initializer_list<KeyPair> keys;
};

// Arrow keys double the letter keys for driving, so either hand can drive.
const AxisKeys axisKeys[] = {
    {DriveAxis::Gas, {{Key::S, Key::W}, {Key::Down, Key::Up}}},
    {DriveAxis::Steering, {{Key::A, Key::D}, {Key::Left, Key::Right}}},
    {DriveAxis::TurretTurn, {{Key::Q, Key::E}}},
    {DriveAxis::GunElevation, {{Key::F, Key::R}}},
};

struct ButtonSources {
    DriveButton button;
    std::initializer_list<Key> keys;
    std::initializer_list<MouseButton> mouse;
    std::initializer_list<GamepadButton> pad;
};

// Row order and list order carry no priority, because ReadButton combines all sources of an
// action. An action without a row could still be triggered by touch.
const ButtonSources buttonSources[] = {
    {DriveButton::Fire, {Key::Space}, {MouseButton::Left}, {GamepadButton::RightShoulder, GamepadButton::A}},
    {DriveButton::Ammunition1, {Key::Num1}, {}, {GamepadButton::X}},
    {DriveButton::Ammunition2, {Key::Num2}, {}, {GamepadButton::Y}},
    {DriveButton::Repair, {Key::H}, {}, {GamepadButton::B}},
    {DriveButton::Pause, {Key::Escape}, {}, {GamepadButton::Start, GamepadButton::Back}},
};

// Rescales what is left beyond the dead zone to the full range, so a stick can still ask for
// small values just past it.
float DeadZone(float v, float zone) {
    // With a zone of 0.2, a reading of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5. The
    // zone must stay below 1 or the division breaks down, which Check ensures.
    const float m = std::fabs(v);
    if (m <= zone) return 0;
    return std::copysign(std::min(1.0f, (m - zone) / (1 - zone)), v);
}

float KeyAxis(const InputState& input, const AxisKeys& binding) {
    // Flags rather than a sum, so W and Up held together still give 1, not 2.
    bool negative = false, positive = false;
    for (const KeyPair& pair : binding.keys) {
        negative = negative || input.IsHeld(pair.negative);
        positive = positive || input.IsHeld(pair.positive);
    }
    return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

float Dpad(const InputState& input, GamepadButton negative, GamepadButton positive) {
    return (input.IsHeld(positive) ? 1.0f : 0.0f) - (input.IsHeld(negative) ? 1.0f : 0.0f);
}

// Strictly larger, so the first of equals stays.
void Strongest(float& best, float candidate) {
    // Magnitudes are compared but the signed value is kept: -0.7 replaces 0.5, while -0.5 does
    // not.
    if (std::fabs(candidate) > std::fabs(best)) best = candidate;
}

bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v < hi; }

} // namespace

std::string DriveInputSettings::Check() const {
    if (!InRange(stickDeadZone, 0, 1)) return "stickDeadZone must be in 0..1 (not 1), got " + std::to_string(stickDeadZone);
    if (!InRange(triggerDeadZone, 0, 1))
        return "triggerDeadZone must be in 0..1 (not 1), got " + std::to_string(triggerDeadZone);
    // The value is a divisor in ReadAxis, so zero must not get through. The condition is written
    // positively and then negated.
    if (!(std::isfinite(mousePixelsForFullTurn) && mousePixelsForFullTurn > 0))
        return "mousePixelsForFullTurn must be above 0, got " + std::to_string(mousePixelsForFullTurn);
    if (!(std::isfinite(wheelNotchesForFullElevation) && wheelNotchesForFullElevation > 0))
        return "wheelNotchesForFullElevation must be above 0, got " + std::to_string(wheelNotchesForFullElevation);
    return {};
}

bool DriveActions::SetSettings(const DriveInputSettings& value) {
    if (std::string problem = value.Check(); !problem.empty()) {
        Log::Error("input: drive settings refused: " + problem);
        return false;
    }
    // Axis values already computed stay as they are; the new settings show from the next Update.
    settings = value;
    return true;
}

void DriveActions::Update(const InputState& input) {
    for (std::size_t a = 0; a < DriveAxisCount; ++a) axes[a] = ReadAxis(input, static_cast<DriveAxis>(a));
    for (std::size_t b = 0; b < DriveButtonCount; ++b) {
        ReadButton(input, static_cast<DriveButton>(b), held[b], pressed[b]);
        // Cleared only after ReadButton has seen it, so each on-screen press is reported by one
        // Update, and a press made after this waits for the next.
        touchPressed[b] = false;
    }
}

// The order of the Strongest calls is the tie-break order, so a new source must be placed by its
// priority. Every source is brought to -1..1 first, which makes the magnitudes comparable.
float DriveActions::ReadAxis(const InputState& input, DriveAxis axis) const {
    float best = 0;
    for (const AxisKeys& binding : axisKeys)
        if (binding.axis == axis) Strongest(best, KeyAxis(input, binding));

    const float stick = settings.stickDeadZone;
    const float trigger = settings.triggerDeadZone;
    switch (axis) {
    case DriveAxis::Gas:
        // Pads report stick-up as negative.
        Strongest(best, -DeadZone(input.Axis(GamepadAxis::LeftY), stick));
        // The triggers work against each other: right at 1 and left at 0.525, with a zone of 0.05,
        // give 1 - 0.5 = 0.5.
        Strongest(best, DeadZone(input.Axis(GamepadAxis::RightTrigger), trigger) -
                            DeadZone(input.Axis(GamepadAxis::LeftTrigger), trigger));
        Strongest(best, Dpad(input, GamepadButton::DpadDown, GamepadButton::DpadUp));
        break;
    case DriveAxis::Steering:
        Strongest(best, DeadZone(input.Axis(GamepadAxis::LeftX), stick));
        Strongest(best, Dpad(input, GamepadButton::DpadLeft, GamepadButton::DpadRight));
        break;
    case DriveAxis::TurretTurn:
        // At 25 pixels for a full turn, 10 pixels in a frame give 0.4 and 40 are capped at 1. A
        // frame without mouse motion gives 0, so the turret turns only while the mouse moves.
        if (settings.mouseTurnsTurret)
            Strongest(best, Clamp(input.MouseDelta().x / settings.mousePixelsForFullTurn, -1, 1));
        Strongest(best, DeadZone(input.Axis(GamepadAxis::RightX), stick));
        break;
    case DriveAxis::GunElevation:
        if (settings.wheelMovesGun)
            Strongest(best, Clamp(input.Wheel() / settings.wheelNotchesForFullElevation, -1, 1));
        Strongest(best, -DeadZone(input.Axis(GamepadAxis::RightY), stick));
        break;
    // Update stops before Count, so this case only completes the switch.
    case DriveAxis::Count:
        break;
    }
    Strongest(best, touchAxes[Index(axis)]);
    return best;
}

// A press counts only if no source was already down before this frame. With Space held from
// earlier, a left click sets anyPressed but also heldThrough, so no second press is reported. Two
// sources going down in the same frame make one press.
void DriveActions::ReadButton(const InputState& input, DriveButton button, bool& isHeld, bool& wasPressed) const {
    bool anyPressed = false, anyHeld = false, heldThrough = false;
    auto source = [&](bool sourceHeld, bool sourcePressed) {
        anyPressed = anyPressed || sourcePressed;
        anyHeld = anyHeld || sourceHeld;
        // Held without a press this frame means it was down since an earlier one. A quick tap
        // arrives as pressed but not held, so it does not block its own press.
        heldThrough = heldThrough || (sourceHeld && !sourcePressed);
    };
    for (const ButtonSources& s : buttonSources) {
        if (s.button != button) continue;
        for (Key k : s.keys) source(input.IsHeld(k), input.WasPressed(k));
        for (MouseButton m : s.mouse) source(input.IsHeld(m), input.WasPressed(m));
        for (GamepadButton g : s.pad) source(input.IsHeld(g), input.WasPressed(g));
    }
    source(touchHeld[Index(button)], touchPressed[Index(button)]);
    isHeld = anyHeld;
    wasPressed = anyPressed && !heldThrough;
}

// Count and other codes past the end read as 0 here, and as false in the button getters.
float DriveActions::Axis(DriveAxis axis) const { return Index(axis) < DriveAxisCount ? axes[Index(axis)] : 0.0f; }

bool DriveActions::IsHeld(DriveButton button) const {
    return Index(button) < DriveButtonCount && held[Index(button)];
}

bool DriveActions::WasPressed(DriveButton button) const {
    return Index(button) < DriveButtonCount && pressed[Index(button)];
}

// Only the press is taken. The button still reads as held, and keeping it down brings no new press
// in later frames.
void DriveActions::Consume(DriveButton button) {
    if (Index(button) < DriveButtonCount) pressed[Index(button)] = false;
}

void DriveActions::SetTouchAxis(DriveAxis axis, float value) {
    if (Index(axis) >= DriveAxisCount) return;
    // The value joins the other sources in Strongest, so it is held to the same range; NaN or
    // infinity counts as let go.
    touchAxes[Index(axis)] = std::isfinite(value) ? Clamp(value, -1, 1) : 0.0f;
}

void DriveActions::PressTouchButton(DriveButton button) {
    // Repeated calls while the button is down are ignored, so one touch gives one press.
    if (Index(button) >= DriveButtonCount || touchHeld[Index(button)]) return;
    touchHeld[Index(button)] = true;
    touchPressed[Index(button)] = true;
}

void DriveActions::ReleaseTouchButton(DriveButton button) {
    // touchPressed is left alone, so a tap that begins and ends between two Updates is still
    // reported, as pressed but not held.
    if (Index(button) < DriveButtonCount) touchHeld[Index(button)] = false;
}

// Presses not yet reported are kept here too and come out in the next Update.
void DriveActions::ReleaseTouch() {
    touchAxes.fill(0);
    touchHeld.fill(false);
}

} // namespace af
