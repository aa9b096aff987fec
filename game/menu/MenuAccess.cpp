/*
 * Helpers that look up the hub or the data container at the moment of the call and keep no
 * pointer, so callers follow the newest menu scene. A missing hub, container, save component or
 * widget makes the call do nothing; Record then gives null, which its caller has to check.
 */
#include "game/menu/MenuAccess.h"

#include "game/data/GameDataContainer.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuText.h"
#include "platform/ui/ImageView.h"

namespace menu {

PlayerData* Record(const af::Engine& engine) {
    MenuManager* hub = MenuManager::instance(engine);
    return hub ? hub->playerData : nullptr;
}

void RefreshGold(const af::Engine& engine) {
    if (MenuManager* hub = MenuManager::instance(engine)) hub->UpdateGoldLabels();
}

void SaveProgress(const af::Engine& engine) {
    if (GameDataContainer* container = GameDataContainer::Instance(engine))
        if (container->SaveData) container->SaveData->Save();
}

void SetShown(af::Component* widget, bool shown) {
    if (widget) widget->GetObject().SetActive(shown);
}

void SetShown(af::Object* object, bool shown) {
    if (object) object->SetActive(shown);
}

void FillBars(const PlayerData& record, const Tank& tank, const std::array<af::ImageView*, 5>& bars) {
    // The slot number is cast to the enum, so slot 2 gets the damage fill.
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i]) bars[i]->SetFillAmount(BarFill(record, tank, static_cast<UpgradeData::UpgradeType>(i)));
}

} // namespace menu
