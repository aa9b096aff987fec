#include "game/menu/MenuManager.h"

#include "game/ads/Vex_Notifications.h"
#include "game/data/TextTrim.h"
#include "game/menu/BuyCrewMemberPopup.h"
#include "game/menu/MenuText.h"
#include "game/menu/PrepairScreen.h"
#include "platform/engine/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* ReminderTitle = "World at war!";
constexpr const char* ReminderMessage = "Battle is waiting!";
constexpr int ReminderDelay = 86400;  // one day, in seconds

bool Shown(const af::Object* object) { return object && object->IsActive(); }

void Hide(af::Object* object) {
    if (object) object->SetActive(false);
}

} // namespace

void MenuManager::OnCreate() {
    GetEngine().time.timeScale = 1;
    instance.Set(GetEngine(), this);

    af::Handle<MenuManager> self(this);
    auto bind = [self](af::ButtonWidget* button, std::function<void(MenuManager&)> action) {
        if (!button) return;
        button->onClick.Add([self, action = std::move(action)] {
            if (MenuManager* menu = self.Get()) action(*menu);
        });
    };
    bind(allyTeamButton, [](MenuManager& m) { m.ChooseSide(Tank::AllyType::AntiNazy); });
    bind(germanyTeamButton, [](MenuManager& m) { m.ChooseSide(Tank::AllyType::Nazy); });
    bind(tutorialButton, [](MenuManager& m) {
        if (!m.playerData) return;
        m.playerData->currentGameMode = GameMode::Tutorial;
        m.GetEngine().LoadScene(TutorialScene);
    });
    bind(missonsButton, [](MenuManager& m) { m.OpenScreen(m.missions); });
    bind(battlefieldButton, [](MenuManager& m) { m.OpenScreen(m.battleField); });
    bind(garageButton, [](MenuManager& m) { m.OpenScreen(m.selectTrain); });
    bind(multiplayerButton, [](MenuManager& m) {
        if (!m.playerData) return;
        m.playerData->currentGameMode = GameMode::Multiplayer;
        m.OpenScreen(m.prepare);
    });
    bind(one, [](MenuManager& m) { m.SetBfMode(BattleFieldType::One); });
    bind(two, [](MenuManager& m) { m.SetBfMode(BattleFieldType::Two); });
    bind(three, [](MenuManager& m) { m.SetBfMode(BattleFieldType::Three); });
    bind(four, [](MenuManager& m) { m.SetBfMode(BattleFieldType::Four); });
    UpdateGoldLabels();
}

void MenuManager::OnFirstFrame() {
    // On every visit of the menu: the reminder one day from now replaces the one before.
    if (Vex_Notifications* notifications = Vex_Notifications::instance(GetEngine()))
        notifications->SendNotification(ReminderTitle, ReminderMessage, ReminderDelay);
    UpdateGoldLabels();
}

void MenuManager::OnFrame() {
    // Gold paid by what does not know the menu (the daily reward, the wheel) shows at once.
    if (playerData && playerData->gold != shownGold) UpdateGoldLabels();
    af::InputSystem* input = GetEngine().Service<af::InputSystem>();
    if (!input || !input->Actions().WasPressed(af::DriveButton::Pause)) return;
    // The first screen's QuitOnEscapeOrBack takes the key there; an advertisement (the game
    // frozen under it) keeps the screens as they are.
    if (Shown(chooseSide) || GetEngine().time.timeScale == 0) return;
    if (Back()) input->Actions().Consume(af::DriveButton::Pause);
}

void MenuManager::ChooseSide(Tank::AllyType side) {
    if (!playerData) return;
    playerData->currentPlayerAlly = side;
    // The garage and the battle use the selected tank; one of the other side would be shown on
    // the preparation screen and upgraded there, but never driven.
    Tank* current = playerData->currentPlayerTank;
    if (!current || current->allyType != side) {
        Tank* owned = nullptr;
        for (Tank& tank : playerData->tanks)
            if (tank.allyType == side && tank.unlock) {
                owned = &tank;
                break;
            }
        if (owned) playerData->currentPlayerTank = owned;
    }
    OpenScreen(mainScreen);
}

void MenuManager::OpenScreen(af::Object* screen) {
    UpdateGoldLabels();
    CloseAll();
    if (screen) screen->SetActive(true);
}

void MenuManager::CloseAll() {
    UpdateGoldLabels();
    for (af::Object* screen : {chooseSide, mainScreen, missions, battleField, upgrade, prepare}) Hide(screen);
}

void MenuManager::SetBfMode(BattleFieldType mode) {
    if (!playerData) return;
    const int count = static_cast<int>(playerData->missions.size());
    if (count > 0) playerData->currentMission = GetEngine().random.Range(0, count);
    playerData->currentGameMode = GameMode::Battlefield;
    playerData->currentBattlefieldType = mode;
    OpenScreen(prepare);
}

void MenuManager::ToGame() {
    if (loading) loading->SetActive(true);
    if (!playerData || loadRequested) return;
    std::string scene;
    const int count = static_cast<int>(playerData->missions.size());
    switch (playerData->currentGameMode) {
    case GameMode::Battlefield:
        // The map is a draw of its own; the battle keeps the mission entry SetBfMode drew.
        if (count > 0)
            scene = TrimText(playerData->missions[static_cast<size_t>(GetEngine().random.Range(0, count))].mapKey);
        break;
    case GameMode::Missions:
        if (playerData->currentMission >= 0 && playerData->currentMission < count)
            scene = TrimText(playerData->missions[static_cast<size_t>(playerData->currentMission)].mapKey);
        break;
    case GameMode::Tutorial:
        scene = TutorialScene;
        break;
    case GameMode::Multiplayer:
        // The multiplayer screen starts the networked level; the loading indicator stays.
        return;
    }
    if (scene.empty()) {
        af::Log::Error("menu: there is no battle for the current choice");
        return;
    }
    loadRequested = true;
    // One frame with the loading screen on it, then the (slow) build of the battle.
    auto load = [](MenuManager* self, std::string name) -> af::Routine {
        co_await af::NextFrame();
        self->loadRequested = false;
        self->GetEngine().LoadScene(name);
    };
    StartRoutine(load(this, std::move(scene)));
}

void MenuManager::UpdateGoldLabels() {
    af::Log::Info("Update Gold");
    shownGold = playerData ? playerData->gold : 0;
    const std::string text = menu::NumberText(shownGold);
    for (af::Label* label : gold)
        if (label) label->SetText(text);
}

af::Object* MenuManager::ScreenBefore(af::Object* screen) const {
    if (screen == mainScreen) return chooseSide;
    if (screen == missions || screen == battleField || screen == selectTrain) return mainScreen;
    if (screen == upgrade) return selectTrain;
    if (screen == prepare && playerData) {
        switch (playerData->currentGameMode) {
        case GameMode::Missions: return missions;
        case GameMode::Battlefield: return battleField;
        case GameMode::Tutorial:
        case GameMode::Multiplayer: return mainScreen;
        }
    }
    return mainScreen;
}

bool MenuManager::Back() {
    if (Shown(loading)) return false;
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if (Shown(*it)) {
            if (auto* crew = (*it)->GetComponent<BuyCrewMemberPopup>())
                crew->ClosePopup();
            else
                Hide(*it);
            return true;
        }
    if (Shown(crewScreen)) {
        Hide(crewScreen);
        // The cards on the screen beneath show what was bought or chosen meanwhile.
        if (Shown(prepare))
            if (auto* screen = prepare->GetComponent<PrepairScreen>()) screen->Refresh();
        return true;
    }
    // The topmost standard screen first: the upgrade screen lies over the shop, which stays.
    for (af::Object* screen : {upgrade, prepare, missions, battleField, mainScreen}) {
        if (!Shown(screen)) continue;
        af::Object* before = ScreenBefore(screen);
        if (screen == prepare) Hide(multiPlayerScreen);
        if (screen == upgrade && Shown(selectTrain)) {
            CloseAll();
            return true;
        }
        OpenScreen(before);
        return true;
    }
    if (Shown(selectTrain)) {
        Hide(selectTrain);
        OpenScreen(mainScreen);
        return true;
    }
    return false;
}

bool MenuManager::TutorialAvailable() const { return GetEngine().HasScene(TutorialScene); }
