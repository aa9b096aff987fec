/*
 * Runs a battle from its first frame to its result. The first frame starts the managers for the
 * game mode and wires the buttons; the battle then ends through Win() or Lose(), which freeze
 * time, open a popup and save. The player record is the shared state: its mission counter picks
 * the text, the reward and the next map, and its gold, shells and repair kits are read or changed
 * here. Scene changes go through Restart(), NextMission() and ToMenu().
 */
#include "game/battle/GameManager.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "game/ads/VexAdsManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/MissionManager.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/PopupPanel.h"
#include "game/battle/SpawnManager.h"
#include "game/combat/TankController.h"
#include "game/data/GameDataContainer.h"
#include "game/data/TextTrim.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

namespace {

// Armour added by one kit: 50 becomes 130 before the setter's cap.
constexpr float RepairAmount = 80;

// The campaign counters at which a win asks for a rating whatever the player answered before.
bool ForcesRateUs(int counter) {
    // True for 6, 8, 10 and so on up to 20; 7 and 22 give false. In the campaign Win() tests the
    // counter after advancing it, so a win that moves it from 5 to 6 asks.
    return counter >= 6 && counter <= 20 && counter % 2 == 0;
}

void SetShown(af::Object* object, bool shown) {
    if (object) object->SetActive(shown);
}

} // namespace

void GameManager::OnCreate() {
    // Pausing, winning and losing set the scale to 0, and the methods that load a scene leave it
    // there, so a new battle has to start time again itself.
    GetEngine().time.timeScale = 1;
    instance.Set(GetEngine(), this);
}

void GameManager::OnDestroyed() { instance.Clear(GetEngine(), this); }

void GameManager::OnFirstFrame() {
    if (!playerData) {
        af::Log::Error("GameManager: no player record; the battle cannot start");
        return;
    }
    const GameMode mode = playerData->currentGameMode;

    if (mode == GameMode::Battlefield)
        ShowPopupInfo("FIGHT!", af::UiColor::White(), false);
    else if (mode == GameMode::Missions && !playerData->missions.empty())
        ShowPopupInfo(playerData->missions[static_cast<size_t>(CurrentMissionIndex())].missionText,
                      af::UiColor::White(), false);

    // In each mode that spawns, the mission manager is initialised before the spawner runs. The
    // tutorial starts neither from here.
    switch (mode) {
    case GameMode::Missions:
        if (missionManager) missionManager->Init();
        if (spawnManager) spawnManager->MissionSpawn();
        break;
    case GameMode::Battlefield:
        if (missionManager) missionManager->Init();
        if (spawnManager) spawnManager->BattleFieldSpawn();
        break;
    case GameMode::Multiplayer:
        if (missionManager) missionManager->Init();
        if (spawnManager) spawnManager->MultiplayerSpawn();
        break;
    case GameMode::Tutorial:
        break;
    }

    // The buttons keep a handle, not a bare pointer, so a click that comes after the hub is gone
    // does nothing.
    af::Handle<GameManager> self(this);
    auto bind = [self](af::ButtonWidget* button, void (GameManager::*action)()) {
        if (!button) return;
        button->onClick.Add([self, action] {
            if (GameManager* hub = self.Get()) (hub->*action)();
        });
    };
    // Both ammunition buttons run the same toggle, so a tap on either one switches to the other
    // shell, whichever is selected.
    bind(simpleAmmoButton, &GameManager::ChangeAmmo);
    bind(additionalAmmoButton, &GameManager::ChangeAmmo);
    bind(repairButton, &GameManager::Heal);

    // The gun and the two markers start out agreeing on shell 0; ChangeAmmo() works from the gun's
    // selection and moves the markers along with its request.
    if (af::GunController* gun = playerController ? playerController->Gun() : nullptr) gun->SelectAmmo(0);
    SetShown(simpleAmmoSelected, true);
    SetShown(additionalAmmoSelected, false);

    if (additionalAmmoAmountLabel) additionalAmmoAmountLabel->SetText(std::to_string(playerData->ammoAmount));
    if (repaiAmountLabel) repaiAmountLabel->SetText(std::to_string(playerData->repairKit.amount));

    af::Engine* engine = &GetEngine();
    for (af::ButtonWidget* button : rateUsButton) {
        if (!button) continue;
        button->onClick.Add([engine] {
            if (af::RateUsPrompt* prompt = engine->Service<af::RateUsPrompt>()) prompt->Show(true);
        });
    }

    if (mode != GameMode::Multiplayer) RequestInterstitial();
}

// Exactly zero wins the battle. Reporting zero again is harmless, because Win() returns once the
// battle is over.
void GameManager::EnemyAmount(int value) {
    _enemyAmount = value;
    if (_enemyAmount == 0) Win();
}

void GameManager::Win() {
    if (BattleOver() || !playerData) return;
    // Set before anything else happens, so the first result stands: a later Win() or Lose()
    // returns at its first line, and the reward is paid once.
    outcome = Outcome::Won;
    GetEngine().time.timeScale = 0;
    if (winSnd) winSnd->Play();

    PopupPanel* popup = guiManager ? guiManager->winPopup : nullptr;
    switch (playerData->currentGameMode) {
    case GameMode::Tutorial:
    case GameMode::Battlefield:
        if (popup) popup->Open(false, false);
        break;
    case GameMode::Missions:
        // Has to run before the reward is read below. With ten missions, a win at counter 2 moves
        // it to 3 and pays entry 3; at counter 9 it stays, and entry 9 pays its own reward.
        AdvanceCampaign();
        if (popup) popup->Open(true, true);
        break;
    case GameMode::Multiplayer:
        break;
    }

    // In the campaign this is the entry of the mission just unlocked, read after the counter
    // moved on.
    const float reward = playerData->missions.empty()
                             ? 0.0f
                             : playerData->missions[static_cast<size_t>(CurrentMissionIndex())].reward;
    if (guiManager && guiManager->reward) guiManager->reward->SetText(FormatReward(reward));
    playerData->gold += reward;

    RequestInterstitial();
    if (ForcesRateUs(playerData->currentMission))
        if (af::RateUsPrompt* prompt = GetEngine().Service<af::RateUsPrompt>()) prompt->Show(true);
    // Comes last, when the gold and the unlocked mission are already in the record.
    SaveProgress();
}

// Mirrors Win() without gold or campaign progress: the mission counter stays where it is until the
// player chooses to restart.
void GameManager::Lose() {
    if (BattleOver() || !playerData) return;
    outcome = Outcome::Lost;
    GetEngine().time.timeScale = 0;
    if (loseSnd) loseSnd->Play();

    PopupPanel* popup = guiManager ? guiManager->losePopup : nullptr;
    switch (playerData->currentGameMode) {
    case GameMode::Tutorial:
    case GameMode::Battlefield:
        if (popup) popup->Open(false, false);
        break;
    case GameMode::Missions:
        if (popup) popup->Open(true, true);
        break;
    case GameMode::Multiplayer:
        break;
    }
    RequestInterstitial();
    SaveProgress();
}

// A finished battle stays frozen behind its result popup, so pausing and resuming are over.
void GameManager::Pause() {
    if (BattleOver()) return;
    GetEngine().time.timeScale = 0;
    if (guiManager && guiManager->pausePopup) guiManager->pausePopup->Open(true, true);
}

// The panel closes in either case, but time runs again only while the battle is undecided.
void GameManager::ResumeGame(PopupPanel* panel) {
    if (!BattleOver()) GetEngine().time.timeScale = 1;
    if (panel) panel->Close();
}

void GameManager::Restart() {
    if (!playerData) return;
    switch (playerData->currentGameMode) {
    case GameMode::Battlefield:
        LoadRandomMap();
        break;
    case GameMode::Missions:
        // Try again goes on to the mission after the lost one.
        AdvanceCampaign();
        LoadMission(CurrentMissionIndex());
        break;
    case GameMode::Tutorial:
        GetEngine().LoadScene("tutor");
        break;
    case GameMode::Multiplayer:
        break;
    }
    // The load waits for the end of the frame, so this still runs in the old scene and follows the
    // counter's move in a mission.
    SaveProgress();
}

void GameManager::NextMission() {
    if (!playerData) return;
    switch (playerData->currentGameMode) {
    case GameMode::Battlefield:
        LoadRandomMap();
        break;
    case GameMode::Missions:
        // Win() has already moved the counter on, so the current entry is the next mission;
        // advancing again here would skip one.
        LoadMission(CurrentMissionIndex());
        break;
    case GameMode::Tutorial:
        GetEngine().LoadScene("tutor");
        break;
    case GameMode::Multiplayer:
        break;
    }
}

void GameManager::ToMenu() {
    SetShown(loading, true);
    GetEngine().LoadScene("Menu");
    // The load happens at the end of the frame, so this save is written before the menu starts.
    SaveProgress();
}

void GameManager::ChangeAmmo() {
    af::GunController* gun = playerController ? playerController->Gun() : nullptr;
    af::DriveController* drive = playerController ? playerController->driveController : nullptr;
    if (!gun || !drive) return;
    // The tank loads the other shell in its next step, with the rest of its command; a second
    // tap before then toggles the request back.
    const int current = drive->RequestedAmmo() >= 0 ? drive->RequestedAmmo() : gun->SelectedAmmo();
    // A shell the table lacks is not requested: from shell 0 with a table of one, 1 < 1 fails and
    // the selection stays 0. Without a table it stays as well.
    const af::AmmoTable* ammo = gun->Ammo();
    const int wanted = current == 0 ? 1 : 0;
    const int selected = ammo && wanted < ammo->Count() ? wanted : current;
    drive->RequestAmmo(selected);
    SetShown(simpleAmmoSelected, selected == 0);
    SetShown(additionalAmmoSelected, selected == 1);
}

void GameManager::Heal() {
    // Everything is checked before the armour changes, so no kit is spent without a tank and the
    // count never drops below zero here.
    if (!playerData || playerData->repairKit.amount <= 0 || !playerController) return;
    // The armour setter caps the repair at the tank's maximum; the kit is used all the same.
    playerController->CurrentArmor(playerController->CurrentArmor() + RepairAmount);
    --playerData->repairKit.amount;
    if (repaiAmountLabel) repaiAmountLabel->SetText(std::to_string(playerData->repairKit.amount));
}

void GameManager::ShowPopupInfo(const std::string& message, af::UiColor color, bool timeIndependent) {
    PopupInfo::ShowOn(popupInfo, message, color, timeIndependent);
}

// The counter held within the list: with ten entries, 12 gives 9 and -1 gives 0. An empty list
// also gives 0, which is no valid entry, so callers check for that before indexing.
int GameManager::CurrentMissionIndex() const {
    if (!playerData || playerData->missions.empty()) return 0;
    const int last = static_cast<int>(playerData->missions.size()) - 1;
    return std::clamp(playerData->currentMission, 0, last);
}

bool GameManager::SaveProgress() {
    GameDataContainer* container = GameDataContainer::Instance(GetEngine());
    // With nothing to save into, this returns before the message and the popup lines, leaving them
    // as they were.
    if (!container || !container->SaveData) return false;
    const bool saved = container->SaveData->Save();
    // The player is told (the result popups keep the line while it holds); every later save
    // point tries again, and a save that works takes the line away.
    if (!saved) ShowPopupInfo("Progress not saved", af::UiColor::White(), true);
    // Both result popups are updated, so whichever one is open shows the outcome of the latest
    // save.
    if (guiManager)
        for (af::Label* line : {guiManager->notSavedWin, guiManager->notSavedLose})
            if (line) line->GetObject().SetActive(!saved);
    return saved;
}

// Without a precision, to_chars writes the shortest digits that read back as the same float: 150
// gives "150" and 12.5 gives "12.5", where to_string would give "150.000000". It adds no
// terminating zero, so the string is built up to the returned end.
std::string GameManager::FormatReward(float reward) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, reward, std::chars_format::fixed);
    if (result.ec != std::errc()) return std::to_string(reward);
    return std::string(buffer, result.ptr);
}

// Callers must have checked the player record. With ten missions, counter 8 becomes 9 and entry 9
// is unlocked; at 9 the test 10 < 10 fails and nothing is unlocked.
void GameManager::AdvanceCampaign() {
    const int count = static_cast<int>(playerData->missions.size());
    if (playerData->currentMission + 1 < count) {
        ++playerData->currentMission;
        playerData->missions[static_cast<size_t>(playerData->currentMission)].unlock = true;
    } else {
        // The last mission: nothing follows to unlock, and the counter must stay on an entry.
        playerData->currentMission = CurrentMissionIndex();
    }
}

// The index must lie within the list, as only an empty list is caught here.
void GameManager::LoadMission(int index) {
    if (playerData->missions.empty()) return;
    GetEngine().LoadScene(TrimText(playerData->missions[static_cast<size_t>(index)].mapKey));
}

// A battlefield keeps its mission entry (area, weather, reward) and only changes the map.
void GameManager::LoadRandomMap() {
    const int count = static_cast<int>(playerData->missions.size());
    // Returns before drawing from an empty range. The draw does not exclude the map just played.
    if (count == 0) return;
    LoadMission(GetEngine().random.Range(0, count));
}

void GameManager::RequestInterstitial() {
    // Without an ads manager this does nothing and the battle carries on.
    if (VexAdsManager* ads = VexAdsManager::Instance(GetEngine())) ads->ShowInterstitial();
}
