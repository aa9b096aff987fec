/*
 * Watches the player's stock of special shells each frame and keeps the HUD's ammunition button in
 * step with it. When the stock is empty while a special shell is still selected, it presses the
 * standard shell's button and tells the player why. It changes no ammunition itself, and it does
 * nothing until the hub, the player's record, the button and the tank are all there.
 */
#include "game/app/window/ShellStock.h"

#include "game/battle/GameManager.h"
#include "game/combat/CombatContext.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

namespace app {

void ShellStock::OnFirstFrame() {
    speaker.Reset(GetObject().AddComponent<af::AudioSource>());
    if (const af::SoundBank* bank = GetEngine().Service<af::SoundBank>()) click = bank->Find(af::SoundBank::DryClick);
}

// The notice is counted even when there is no hub to show it or no sound to play.
void ShellStock::Tell(const char* line) {
    ++notices;
    if (GameManager* hub = GameManager::instance(GetEngine())) hub->ShowPopupInfo(line, {1.0f, 0.55f, 0.35f, 1}, false);
    if (af::AudioSource* s = speaker.Get(); s && click) s->PlayOneShot(click, 0.8f);
}

void ShellStock::OnFrame() {
    af::Engine& engine = GetEngine();
    GameManager* hub = GameManager::instance(engine);
    const PlayerData* record = CurrentPlayerRecord(engine);
    if (!hub || !record || !hub->additionalAmmoButton || !hub->playerController) return;
    const bool none = record->ammoAmount <= 0;
    hub->additionalAmmoButton->interactable = !none;
    // The button above is still kept right while time stands still or the tank is destroyed, but
    // no shell is switched and nothing is told.
    if (engine.time.timeScale == 0 || hub->playerController->IsDestroy()) return;

    af::GunController* gun = hub->playerController->Gun();
    af::DriveController* drive = hub->playerController->driveController;
    const af::AmmoRow* row = gun ? gun->SelectedRow() : nullptr;
    // True while a limited shell is selected and the standard one has not yet been asked for. The
    // request test keeps the click and the message from repeating each frame while the change is
    // under way.
    const bool onSpecial = row && !row->infinityAmmo && !(drive && drive->RequestedAmmo() == 0);
    const af::DriveActions* actions = input ? &input->Actions() : nullptr;
    if (none && onSpecial) {
        // The last one has gone (or the stock ran out under it): the standard shell again.
        if (hub->simpleAmmoButton) hub->simpleAmmoButton->Click();
        // Pulling the trigger in this very frame gets the reason for no shot; otherwise the line
        // just reports the change.
        Tell(actions && actions->WasPressed(af::DriveButton::Fire) ? NoneLeft : BackToStandard);
        return;
    }
    // The disabled button gives no answer to its key, so the press is answered here. The return
    // above keeps one frame from telling twice.
    if (none && actions && actions->WasPressed(af::DriveButton::Ammunition2)) Tell(NoneLeft);
}

} // namespace app
