/*
 * Fills the preparation screen's widgets from the player's record. The first frame connects the
 * shop buttons and, in multiplayer mode, puts the multiplayer screen in place of the battle
 * button; Refresh runs on each enabling and rewrites the cards, tank values and stocks. Widget
 * pointers may be null and are then skipped.
 */
#include "game/menu/PrepairScreen.h"

#include <string>

#include "game/data/PlayerData.h"
#include "game/menu/CrewMemberInfo.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void PrepairScreen::OnFirstFrame() {
    // The handlers copy these pointers, so both popups must be assigned before the first frame.
    af::Object* ammo = ammoPopup;
    af::Object* kits = repairKitPopup;
    if (buyAmmo) buyAmmo->onClick.Add([ammo] { menu::SetShown(ammo, true); });
    if (buyRepairKits) buyRepairKits->onClick.Add([kits] { menu::SetShown(kits, true); });
    const PlayerData* record = menu::Record(GetEngine());
    if (record && record->currentGameMode == GameMode::Multiplayer) {
        menu::SetShown(battleButton, false);
        menu::SetShown(multiplayerScreen, true);
    }
}

void PrepairScreen::OnEnable() { Refresh(); }

void PrepairScreen::Refresh() {
    const PlayerData* record = menu::Record(GetEngine());
    if (!record) return;
    const bool multiplayer = record->currentGameMode == GameMode::Multiplayer;
    menu::SetShown(prepareTimer, multiplayer);
    menu::SetShown(battleButton, !multiplayer);
    for (CrewMemberInfo* card : crewMembers)
        if (card) card->Init();

    // Values come from the entry found by name, not from currentPlayerTank directly. If either is
    // missing, the picture, bars and figures keep their content, but the stocks below are still
    // written.
    const Tank* tank = record->currentPlayerTank ? record->GetTankByName(record->currentPlayerTank->tankName) : nullptr;
    if (tank) {
        af::Log::Info("preparation screen: " + tank->tankName);
        if (tankAvatar) tankAvatar->sprite = tank->tankSprite;
        menu::FillBars(*record, *tank, {armorSlider, speedSlider, damageSlider, reloadSlider, radarSlider});
        // The index is cast to the upgrade type, so `values` must follow the enum's order.
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i])
                values[i]->SetText(
                    menu::NumberText(record->CharacteristicValue(*tank, static_cast<UpgradeData::UpgradeType>(i))));
    }
    if (currentAmmoAmount) currentAmmoAmount->SetText(std::to_string(record->ammoAmount));
    if (currentKitAmount) currentKitAmount->SetText(std::to_string(record->repairKit.amount));
}
