/*
 * Readies one mission entry whenever it becomes active and sets what a tap on it does. OnEnable
 * turns the sibling position into a mission index, hides the entry if there is no such mission,
 * then copies the mission's state onto the widgets and wires the tap, which passes the choice on
 * through the shared record.
 */
#include "game/menu/LevelButton.h"

#include "game/menu/MenuManager.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void LevelButton::OnEnable() {
    id = GetObject().SiblingIndex();
    MenuManager* menu = MenuManager::instance(GetEngine());
    PlayerData* record = menu ? menu->playerData : nullptr;
    if (!record || id < 0 || id >= static_cast<int>(record->missions.size())) {
        // More buttons than missions: the spare ones stay out of the list.
        GetObject().SetActive(false);
        return;
    }
    const Mission& mission = record->missions[static_cast<size_t>(id)];
    const auto& children = GetObject().Children();
    if (children.size() > 2)
        if (auto* picture = children[2]->GetComponent<af::ImageView>()) picture->sprite = mission.missionSprite;
    if (label) label->SetText(mission.missionName);

    auto* group = GetObject().GetComponent<af::FadeGroup>();
    if (!group) group = GetObject().AddComponent<af::FadeGroup>();
    group->SetAlpha(mission.unlock ? 1.0f : 0.5f);
    if (auto* own = GetObject().GetComponent<af::ButtonWidget>()) own->interactable = mission.unlock;

    if (!button) return;
    // OnEnable runs again on later showings; without the clear, one tap would run a handler for
    // each showing so far.
    button->onClick.Clear();
    af::Engine* engine = &GetEngine();
    const int index = id;
    button->onClick.Add([engine, index] {
        af::Log::Info("LEVEl BUTTON");
        MenuManager* hub = MenuManager::instance(*engine);
        if (!hub || !hub->playerData) return;
        // ScreenBefore reads this mode to find the way back from the preparation screen.
        hub->playerData->currentGameMode = GameMode::Missions;
        hub->playerData->currentMission = index;
        hub->OpenScreen(hub->prepare);
    });
}
