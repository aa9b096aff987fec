#include "game/app/PlayerControls.h"

#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/PopupPanel.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/vehicle/DrivingControls.h"

namespace app {
namespace {

bool Shown(const af::Component* c) { return c && c->GetObject().IsActive(); }

void Tap(af::ButtonWidget* button) {
    if (button) button->Click();
}

} // namespace

void PlayerControls::FrameStart(af::Engine& engine) {
    af::DriveActions& actions = input.Actions();
    GameManager* hub = GameManager::instance(engine);
    const bool frozen = engine.time.timeScale == 0;

    // The mouse points at popup buttons while the battle is frozen; it must not swing the turret.
    // With mouse look it aims the camera, and the wheel zooms.
    af::DriveInputSettings settings = actions.Settings();
    const bool mouseAxes = !frozen && !mouseLook;
    if (settings.mouseTurnsTurret != mouseAxes || settings.wheelMovesGun == mouseLook) {
        settings.mouseTurnsTurret = mouseAxes;
        settings.wheelMovesGun = !mouseLook;
        actions.SetSettings(settings);
    }

    // What "back" closed here (an advertisement, a popup) is not also read by the scene.
    if (actions.WasPressed(af::DriveButton::Pause) && Back(engine)) actions.Consume(af::DriveButton::Pause);

    if (!autopilot)
        if (af::DrivingControls* controls = af::DrivingControls::current(engine)) {
            // Axes, not held buttons: the keyboard's digital keys already arrive as ±1 and the
            // controls add buttons and axes, so using both would double a key.
            const bool live = !frozen;
            controls->SetAxis(af::ControlAxis::Gas, live ? actions.Gas() : 0);
            controls->SetAxis(af::ControlAxis::Steering, live ? actions.Steering() : 0);
            controls->SetAxis(af::ControlAxis::Turret, live ? actions.TurretTurn() : 0);
            controls->SetAxis(af::ControlAxis::Elevation, live ? actions.GunElevation() : 0);
            controls->SetFireHeld(live && actions.IsHeld(af::DriveButton::Fire));
        }
    if (frozen) return;
    if (TutorialManager* tutorial = TutorialManager::instance(engine)) {
        if (actions.WasPressed(af::DriveButton::Repair)) Tap(tutorial->healButton);
        return;
    }
    if (!hub) return;

    // Both ammunition buttons switch to the other shell; a key asks for its own, so it taps only
    // when that shell is not the one selected.
    if (actions.WasPressed(af::DriveButton::Ammunition1) && hub->simpleAmmoSelected &&
        !hub->simpleAmmoSelected->IsActiveSelf())
        Tap(hub->simpleAmmoButton);
    if (actions.WasPressed(af::DriveButton::Ammunition2) && hub->additionalAmmoSelected &&
        !hub->additionalAmmoSelected->IsActiveSelf())
        Tap(hub->additionalAmmoButton);
    if (actions.WasPressed(af::DriveButton::Repair)) Tap(hub->repairButton);
}

bool PlayerControls::Back(af::Engine& engine) {
    if (onBack && onBack()) return true;
    if (TutorialManager* tutorial = TutorialManager::instance(engine)) {
        if (tutorial->WinScreen && tutorial->WinScreen->IsActiveSelf())
            tutorial->Menu();
        else
            tutorial->ShowPause(!(tutorial->PauseScreen && tutorial->PauseScreen->IsActiveSelf()));
        return true;
    }
    GameManager* hub = GameManager::instance(engine);
    GuiManager* gui = hub ? hub->guiManager : nullptr;
    if (!gui) return false;
    if (Shown(gui->pausePopup)) {
        Tap(gui->resumeButtonPause);
    } else if (Shown(gui->winPopup)) {
        Tap(gui->menuButton);
    } else if (Shown(gui->losePopup)) {
        Tap(gui->menuButtonLose);
    } else if (engine.time.timeScale != 0) {
        Tap(gui->pauseButton);
    } else {
        return false;
    }
    return true;
}

} // namespace app
