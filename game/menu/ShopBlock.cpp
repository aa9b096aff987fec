/*
 * Draws one tank's shop entry from the shared record and acts on its buttons. The block keeps only
 * a name key and looks the tank up again for each action, so the key has to be set before the
 * first frame wires the buttons and draws. Buying and selecting change the record first and then
 * redraw from it.
 */
#include "game/menu/ShopBlock.h"

#include "game/menu/MenuAccess.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuText.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using menu::Record;

Tank* ShopBlock::FindTank() const {
    PlayerData* record = Record(GetEngine());
    return record ? record->GetTankByName(_nameKey) : nullptr;
}

void ShopBlock::OnFirstFrame() {
    // The callbacks hold a handle and test it, so a click after the block is gone does nothing.
    af::Handle<ShopBlock> self(this);
    if (buyButton) buyButton->onClick.Add([self] {
        if (ShopBlock* b = self.Get()) b->Buy();
    });
    if (upgradeButton) upgradeButton->onClick.Add([self] {
        ShopBlock* b = self.Get();
        if (!b) return;
        // Selection comes first because the upgrade rows work on the record's current tank.
        b->SelectTrain();
        if (MenuManager* menu = MenuManager::instance(b->GetEngine())) menu->OpenScreen(menu->upgrade);
    });
    if (selectButton) selectButton->onClick.Add([self] {
        if (ShopBlock* b = self.Get()) b->SelectTrain();
    });
    Refresh();
    GetObject().localScale = af::Vec3::One();
}

void ShopBlock::Refresh() {
    PlayerData* record = Record(GetEngine());
    Tank* tank = FindTank();
    if (!record || !tank) {
        af::Log::Error("shop: no tank named '" + _nameKey + "'");
        return;
    }
    menu::FillBars(*record, *tank, {armorInd, speedInd, damageInd, reloadInd, detectRadiusInd});

    if (selectButton) {
        selectButton->SetEnabled(tank->unlock);
        // Disabled, a button draws untinted; the group shows that it does nothing now.
        auto* look = selectButton->GetObject().GetComponent<af::FadeGroup>();
        // Added once and found again by later refreshes, so groups do not pile up.
        if (!look) look = selectButton->GetObject().AddComponent<af::FadeGroup>();
        look->SetAlpha(tank->unlock ? 1.0f : 0.35f);
    }
    menu::SetShown(upgradeButton, tank->unlock);
    menu::SetShown(buyButton, !tank->unlock);
    if (priceText) {
        if (af::Object* plate = priceText->GetObject().Parent()) plate->SetActive(!tank->unlock);
        priceText->SetText(std::to_string(tank->price));
    }
    if (tankName) tankName->SetText(tank->tankName);
    if (tankImage) tankImage->sprite = tank->tankSprite;
    // When several owned blocks refresh in turn, the last one to do so ends up first.
    if (tank->unlock) GetObject().SetAsFirstSibling();
}

void ShopBlock::Buy() {
    PlayerData* record = Record(GetEngine());
    Tank* tank = FindTank();
    if (!record || !tank) return;
    if (record->gold < static_cast<float>(tank->price)) return;
    record->gold -= static_cast<float>(tank->price);
    menu::RefreshGold(GetEngine());
    // Refresh picks the buttons by this flag, so it is set before the redraws; the save comes last
    // and covers gold, ownership and selection together.
    tank->unlock = true;
    SelectTrain();
    Refresh();
    menu::SaveProgress(GetEngine());
}

void ShopBlock::SelectTrain() {
    // Clears the frame on the whole grid, this block included, before lighting its own.
    if (af::Object* grid = GetObject().Parent())
        for (af::Object* sibling : grid->Children())
            if (auto* block = sibling->GetComponent<ShopBlock>(); block && block->selectFrame)
                block->selectFrame->GetObject().SetActive(false);
    if (selectFrame) selectFrame->GetObject().SetActive(true);
    if (PlayerData* record = Record(GetEngine()))
        if (Tank* tank = FindTank()) record->currentPlayerTank = tank;
    Refresh();
}
