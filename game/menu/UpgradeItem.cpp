/*
 * Sells upgrade steps of one characteristic for the current tank and shows the result. Values are
 * read from the record at each call and not cached, so the row is rewritten on enable in case
 * another tank was selected meanwhile. A purchase passes its tests before it changes gold or
 * level, then redraws and saves.
 */
#include "game/menu/UpgradeItem.h"

#include <limits>

#include "game/data/PlayerData.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void UpgradeItem::OnCreate() {
    af::Handle<UpgradeItem> self(this);
    if (buyButton) buyButton->onClick.Add([self] {
        if (UpgradeItem* item = self.Get()) item->BuyClick();
    });
}

void UpgradeItem::OnEnable() {
    UpdateUpgradeInfo();
    RefreshBuyButton();
}

std::int32_t UpgradeItem::GetPrice() const {
    const PlayerData* record = menu::Record(GetEngine());
    if (!record || !record->currentPlayerTank) return 0;
    const UpgradeData* row = record->FindUpgradeData(type);
    // Without a row there is no step to sell, and the highest price keeps BuyClick from passing
    // its gold test with any ordinary sum.
    if (!row) return std::numeric_limits<std::int32_t>::max();
    // A start price of 100 at level 3 gives 100 + 3 * 20 = 160.
    return menu::SaturatedPrice(row->upgradeStartPrice, PriceStep, record->currentPlayerTank->Level(type));
}

void UpgradeItem::UpdateUpgradeInfo() {
    const PlayerData* record = menu::Record(GetEngine());
    if (!record || !record->currentPlayerTank) return;
    const Tank* tank = record->GetTankByName(record->currentPlayerTank->tankName);
    const UpgradeData* row = record->FindUpgradeData(type);
    if (!tank || !row || menu::FullBarValue(type) <= 0) return;
    if (slider) slider->SetFillAmount(menu::BarFill(*record, *tank, type));
    if (stepValue) stepValue->SetText(menu::PlusText(row->nextValueStep));
}

void UpgradeItem::RefreshBuyButton() {
    const PlayerData* record = menu::Record(GetEngine());
    if (!record || !record->currentPlayerTank || !buyButton) return;
    const UpgradeData* row = record->FindUpgradeData(type);
    if (!row) {
        af::Log::Error("upgrades: no upgrade row of type " + menu::CharacteristicKey(type));
        buyButton->GetObject().SetActive(false);
        return;
    }
    const std::int32_t level = record->currentPlayerTank->Level(type);
    // The limit is compared as a float: a tank reaches upgradeMaxSteps + 1 levels.
    const bool offered = !(static_cast<float>(row->upgradeMaxSteps) < static_cast<float>(level));
    // With a limit of 5, level 5 still offers a step, while level 6 hides the button and shows the
    // label.
    buyButton->GetObject().SetActive(offered);
    if (maxLabel) maxLabel->GetObject().SetActive(!offered);
    if (offered && price_label) price_label->SetText(std::to_string(GetPrice()));
}

void UpgradeItem::BuyClick() {
    PlayerData* record = menu::Record(GetEngine());
    if (!record || !record->currentPlayerTank) return;
    // Taken once, before the level rises: GetPrice depends on the level, so a later call would
    // return the following step's price.
    const std::int32_t price = GetPrice();
    if (record->gold < static_cast<float>(price)) return;
    UpgradeProgress* progress = record->currentPlayerTank->FindProgress(type);
    // Tested before gold is taken, so a tank without a progress entry, or with a counter that
    // would overflow, costs the player nothing.
    if (!progress || progress->upgradeProgress == std::numeric_limits<std::int32_t>::max()) return;
    record->gold -= static_cast<float>(price);
    menu::RefreshGold(GetEngine());
    ++progress->upgradeProgress;
    RefreshBuyButton();
    menu::RefreshGold(GetEngine());
    UpdateUpgradeInfo();
    menu::SaveProgress(GetEngine());
}
