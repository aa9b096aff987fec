#pragma once
// The menu scene's hub: holds the menu's screens and shows one at a time, wires the main buttons,
// writes the player's choices (side, mode, mission, battlefield size) into the shared progress
// record, keeps every gold label up to date and finally loads the battle. Every other menu
// component reaches the record through MenuManager::instance(engine)->playerData and calls
// OpenScreen and UpdateGoldLabels on it. Built by the menu scene (MenuScene.h), which hands it
// the scene's wiring at creation; each menu scene makes its own, which replaces the last.
#include <string>
#include <vector>

#include "game/data/PlayerData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace af {
class ButtonWidget;
class Label;
class Object;
}

// The references the scene sets (the authored wiring).
struct MenuSceneFields {
    af::Object* chooseSide = nullptr;
    af::Object* mainScreen = nullptr;
    af::Object* missions = nullptr;
    af::Object* battleField = nullptr;
    af::Object* selectTrain = nullptr;
    af::Object* upgrade = nullptr;
    af::Object* prepare = nullptr;
    af::Object* multiPlayerScreen = nullptr;
    af::ButtonWidget* allyTeamButton = nullptr;
    af::ButtonWidget* germanyTeamButton = nullptr;
    af::ButtonWidget* tutorialButton = nullptr;
    af::ButtonWidget* missonsButton = nullptr;
    af::ButtonWidget* battlefieldButton = nullptr;
    af::ButtonWidget* garageButton = nullptr;
    af::ButtonWidget* multiplayerButton = nullptr;
    af::ButtonWidget* one = nullptr;
    af::ButtonWidget* two = nullptr;
    af::ButtonWidget* three = nullptr;
    af::ButtonWidget* four = nullptr;
    PlayerData* playerData = nullptr;
    // Icons of the crew bonus types (sprite keys), indexed by TankCrew::Bonus::BonusType.
    std::vector<std::string> bonusIcons;
    af::ButtonWidget* earnMoneyButton = nullptr;
    af::ButtonWidget* spinButton = nullptr;
    std::vector<af::Label*> gold;
    af::Object* loading = nullptr;

    // The scene's own controls beyond the hub's: the crew screen (not one of the standard
    // screens) and the popups, which "back" closes first, the topmost (last) first.
    af::Object* crewScreen = nullptr;
    std::vector<af::Object*> popups;
};

class MenuManager : public af::Component, public MenuSceneFields {
public:
    // The live controller, kept per engine; the newest menu scene's replaces it.
    static inline const af::PerRun<MenuManager> instance{};
    // The scene the tutorial is played in (registered by the tutorial's own code).
    static constexpr const char* TutorialScene = "tutor";

    explicit MenuManager(const MenuSceneFields& fields) : MenuSceneFields(fields) {}

    void OpenScreen(af::Object* screen);
    void CloseAll();
    void SetBfMode(BattleFieldType mode);
    // Loads the battle of the current choices (a frame later, so the loading screen is drawn).
    void ToGame();
    void UpdateGoldLabels();

    // The scene's back control and the back key: closes the topmost popup, else the crew
    // screen, else goes to the screen before the one shown. On the first screen it does nothing
    // (QuitOnEscapeOrBack is there). True when it did something.
    bool Back();
    // The screen the standard screens' back control leads to from `screen`.
    af::Object* ScreenBefore(af::Object* screen) const;
    // True when the tutorial's scene exists in this build.
    bool TutorialAvailable() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void ChooseSide(Tank::AllyType side);
    void LoadBattleScene();
    bool loadRequested = false;
    float shownGold = 0;  // the balance the labels show
};
