// Kept apart from PlayerControls.cpp: the kit's DrivingControls.h and the input layer's
// DriveActions.h cannot be included together (see DriveCommand.h).
#include "game/app/window/DriveCommand.h"

#include "platform/engine/Engine.h"
#include "platform/vehicle/DrivingControls.h"

namespace app {

void WriteToKit(af::Engine& engine, const DriveCommand& command) {
    af::DrivingControls* controls = engine.FindFirst<af::DrivingControls>();
    if (!controls) return;
    // Axes, not held buttons: the keyboard's digital keys already arrive as ±1 and the kit adds
    // buttons and axes, so using both would double a key.
    controls->SetAxis(af::ControlAxis::Gas, command.gas);
    controls->SetAxis(af::ControlAxis::Steering, command.steering);
    controls->SetAxis(af::ControlAxis::Turret, command.turret);
    controls->SetAxis(af::ControlAxis::Elevation, command.elevation);
    if (command.fire) controls->PressFire();
}

} // namespace app
