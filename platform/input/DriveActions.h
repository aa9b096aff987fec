#pragma once
// The tank's controls, read from every device at once: keyboard and mouse, gamepads, and the
// on-screen buttons and sticks (the UI feeds those in through the Touch calls). Per axis the
// device pushed furthest wins, so a half-tilted stick does not dilute a held key; on a tie the
// earlier of keyboard, mouse, gamepad, on-screen wins.
//
// Update() runs once per frame, at frame start, after the frame's device events; every reading
// below is fixed for the rest of the frame. An on-screen press made during a frame is reported
// in the next one. The player's tank controller copies these into the vehicle kit's inputs.
#include <array>
#include <cstdint>
#include <string>

#include "InputState.h"

namespace af {

enum class DriveAxis : std::uint8_t {
    Gas,           // forward +1, reverse −1
    Steering,      // right +1
    TurretTurn,    // right +1
    GunElevation,  // up +1
    Count
};

enum class DriveButton : std::uint8_t { Fire, Ammunition1, Ammunition2, Repair, Pause, Count };

constexpr std::size_t DriveAxisCount = static_cast<std::size_t>(DriveAxis::Count);
constexpr std::size_t DriveButtonCount = static_cast<std::size_t>(DriveButton::Count);

struct DriveInputSettings {
    float stickDeadZone = 0.2f;     // part of a stick's travel ignored around its centre, 0..<1
    float triggerDeadZone = 0.05f;  // part of a trigger's travel ignored at rest, 0..<1
    // Mouse motion within one frame that turns the turret at full speed, in pixels.
    float mousePixelsForFullTurn = 25;
    // Wheel notches within one frame that move the gun at full speed.
    float wheelNotchesForFullElevation = 1;
    // Off while the mouse is needed for menus, or aims through a camera of its own.
    bool mouseTurnsTurret = true;
    // Off where the wheel zooms the camera instead of moving the gun.
    bool wheelMovesGun = true;

    // Empty when usable, otherwise what is wrong, naming the field.
    std::string Check() const;
};

class DriveActions {
public:
    // False (and a logged reason) for settings that fail Check(); the old ones stay.
    bool SetSettings(const DriveInputSettings& settings);
    const DriveInputSettings& Settings() const { return settings; }

    void Update(const InputState& input);

    float Axis(DriveAxis axis) const;  // −1..1
    bool IsHeld(DriveButton button) const;
    // Once per press: true in the frame a device (or on-screen button) goes down, unless the
    // action was already held through another device.
    bool WasPressed(DriveButton button) const;
    // A reader that acted on this frame's press takes it, so readers later in the frame do not
    // act on it again (Escape that closed an advertisement does not also leave the screen under it).
    void Consume(DriveButton button);

    float Gas() const { return Axis(DriveAxis::Gas); }
    float Steering() const { return Axis(DriveAxis::Steering); }
    float TurretTurn() const { return Axis(DriveAxis::TurretTurn); }
    float GunElevation() const { return Axis(DriveAxis::GunElevation); }

    // On-screen controls. An axis keeps its value until set again (0 lets go).
    void SetTouchAxis(DriveAxis axis, float value);
    void PressTouchButton(DriveButton button);
    void ReleaseTouchButton(DriveButton button);
    // Everything on screen let go at once (the controls were hidden, the finger left the screen).
    void ReleaseTouch();

private:
    template <typename E>
    static std::size_t Index(E e) { return static_cast<std::size_t>(e); }
    float ReadAxis(const InputState& input, DriveAxis axis) const;
    void ReadButton(const InputState& input, DriveButton button, bool& held, bool& pressed) const;

    DriveInputSettings settings;
    std::array<float, DriveAxisCount> axes{};
    std::array<bool, DriveButtonCount> held{};
    std::array<bool, DriveButtonCount> pressed{};

    std::array<float, DriveAxisCount> touchAxes{};
    std::array<bool, DriveButtonCount> touchHeld{};
    std::array<bool, DriveButtonCount> touchPressed{};  // since the last Update
};

} // namespace af
