#pragma once
// The battle scene's hub: starts the battle in the mode the menu chose, has the spawner place
// the tanks, wires the ammunition and repair buttons, counts the enemies still alive, and ends
// the battle in a win or a loss that pays, moves the campaign on, saves and offers the next step.
// Reached through GameManager::instance(engine); every battle scene makes its own.
#include <string>
#include <vector>

#include "game/data/PlayerData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/ui/UiTypes.h"

namespace af {
class FollowCamera;
class ImageView;
class Label;
class ButtonWidget;
class Object;
class AudioSource;
}

class SpawnManager;
class MissionManager;
class WaypointsManager;
class GuiManager;
class IngameTankInfo;
class TankController;
class Detecter;
class PopupInfo;
class PopupPanel;

class GameManager : public af::Component {
public:
    // The hub of the running battle scene, kept per engine: GameManager::instance(engine).
    static inline const af::PerRun<GameManager> instance{};

    PlayerData* playerData = nullptr;
    af::FollowCamera* mainCamera = nullptr;
    SpawnManager* spawnManager = nullptr;
    MissionManager* missionManager = nullptr;
    WaypointsManager* waypointsManager = nullptr;
    GuiManager* guiManager = nullptr;
    af::Object* leftTeamContainer = nullptr;
    af::Object* rightTeamContainer = nullptr;
    // Health-bar templates (engine template names); each copy carries an IngameTankInfo.
    std::string ingameTankInfoLeft;
    std::string ingameTankInfoRight;
    std::string ingameTankInfoPlayer;
    TankController* playerController = nullptr;
    std::string woodDestroyPrefab;
    // Every tank of the battle, in the order they came; a tank that goes (a networked tank that
    // leaves with its player) leaves an empty handle behind, which readers skip.
    std::vector<af::Handle<TankController>> allTanks;
    af::ImageView* cooldownIndicator = nullptr;
    af::Label* repaiAmountLabel = nullptr;
    af::ButtonWidget* simpleAmmoButton = nullptr;
    af::ButtonWidget* additionalAmmoButton = nullptr;
    af::Label* additionalAmmoAmountLabel = nullptr;
    af::ImageView* fireImage = nullptr;
    af::Object* additionalAmmoSelected = nullptr;
    af::Object* simpleAmmoSelected = nullptr;
    af::ButtonWidget* repairButton = nullptr;
    af::ImageView* targetImage = nullptr;
    std::string detecter;  // template of the player's detection sphere
    af::Object* loading = nullptr;
    af::AudioSource* winSnd = nullptr;
    af::AudioSource* loseSnd = nullptr;
    std::vector<af::ButtonWidget*> rateUsButton;
    PopupInfo* popupInfo = nullptr;

    int EnemyAmount() const { return _enemyAmount; }
    void EnemyAmount(int value);

    void Win();
    void Lose();
    void Pause();
    void ResumeGame(PopupPanel* panel);
    void Restart();
    void NextMission();
    void ToMenu();
    void ChangeAmmo();
    void Heal();
    void ShowPopupInfo(const std::string& message, af::UiColor color, bool timeIndependent);

    // How the battle ended, once it has: the first of Win and Lose decides, later calls change
    // nothing.
    enum class Outcome { None, Won, Lost };
    Outcome BattleOutcome() const { return outcome; }

    // The index of the current mission entry, kept inside the list: a save that left the
    // counter past the end, or no missions at all, reads as the last entry (0 when empty).
    int CurrentMissionIndex() const;
    // Saves through the long-lived container's save component; nothing (false) when there is
    // none. A failed save is shown to the player on the message line and on the result popups
    // until a later save point succeeds. True when the progress is on disk.
    bool SaveProgress();
    // A reward as the win popup shows it: the shortest decimal form, no decimals when whole.
    static std::string FormatReward(float reward);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    bool BattleOver() const { return outcome != Outcome::None; }
    // The campaign moves on to the next mission and unlocks it; after the last mission it
    // stays there, so Next and Try again replay it.
    void AdvanceCampaign();
    void LoadMission(int index);
    void LoadRandomMap();
    void RequestInterstitial();

    int _enemyAmount = 0;
    Outcome outcome = Outcome::None;
};
