/*
 * Fills the grid with shop blocks from the player's record on enable and empties it on disable, so
 * no block carries over between openings. Paging is separate: it moves an index through `trains`,
 * hides the page left behind, shows the new one and turns off the button for the end reached.
 */
#include "game/menu/SelectTankMenu.h"

#include "game/menu/MenuAccess.h"
#include "game/menu/MenuText.h"
#include "game/menu/ShopBlock.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"

void SelectTankMenu::OnEnable() {
    PlayerData* record = menu::Record(GetEngine());
    if (!record || !grid) return;
    if (!GetEngine().HasTemplate(shopBlock)) {
        af::Log::Error("shop: no template '" + shopBlock + "'");
        return;
    }
    for (const Tank& tank : record->tanks) {
        if (tank.allyType != record->currentPlayerAlly) continue;
        af::Object* copy = GetEngine().Instantiate(shopBlock, {}, af::Quat::Identity(), grid);
        if (!copy) continue;
        copy->SetName(menu::KeyedName("ShopBlock", tank.tankName));
        auto* block = copy->GetComponent<ShopBlock>();
        if (!block) continue;
        // Must come before the block's first frame, when its Refresh looks the tank up by this
        // key.
        block->Init(tank.tankName);
        // The frame starts on the tank the player drives; selecting moves it.
        if (block->selectFrame) block->selectFrame->GetObject().SetActive(&tank == record->currentPlayerTank);
    }
}

void SelectTankMenu::OnDisable() {
    if (!grid) return;
    // Everything under the grid goes, so nothing permanent may be parented there.
    for (af::Object* child : grid->Children()) GetEngine().Destroy(child);
}

void SelectTankMenu::NextTrain() {
    const int count = static_cast<int>(trains.size());
    // With 3 pages, a call at index 2 sees 3 >= 3 and returns; an empty list returns as well.
    if (selected_train + 1 >= count) return;
    ++selected_train;
    if (next_button && selected_train == count - 1) next_button->interactable = false;
    if (prev_button) prev_button->interactable = true;
    if (trains[static_cast<size_t>(selected_train - 1)]) trains[static_cast<size_t>(selected_train - 1)]->SetActive(false);
    if (trains[static_cast<size_t>(selected_train)]) trains[static_cast<size_t>(selected_train)]->SetActive(true);
}

void SelectTankMenu::PrevTrain() {
    // The upper test covers an index set outside `trains`, which keeps both accesses below in
    // range.
    if (selected_train <= 0 || selected_train >= static_cast<int>(trains.size())) return;
    --selected_train;
    if (prev_button && selected_train == 0) prev_button->interactable = false;
    if (next_button) next_button->interactable = true;
    if (trains[static_cast<size_t>(selected_train + 1)]) trains[static_cast<size_t>(selected_train + 1)]->SetActive(false);
    if (trains[static_cast<size_t>(selected_train)]) trains[static_cast<size_t>(selected_train)]->SetActive(true);
}
