/*
 * Sells shells or repair kits in sets, as itemType says. Each enabling runs Init, which fetches
 * the price of one set and resets the count to one. The arrows go through Counter(int), which
 * clamps the count and rewrites both labels, and Buy charges the same Price() that the label
 * shows. Purchases change the record first, then the preparation screen's label, and end with a
 * save.
 */
#include "game/menu/BuyItemsPopup.h"

#include <algorithm>
#include <string>

#include "game/data/PlayerData.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuText.h"
#include "game/menu/PrepairScreen.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"

namespace {

// The shell the shop sells is the table's second row, the one the battle counts in ammoAmount.
constexpr int SoldShellRow = 1;

} // namespace

void BuyItemsPopup::Counter(int value) {
    // Clamping lets the arrows pass one step too far without a check of their own: 0 becomes 1 and
    // 100 becomes 99.
    _counter = std::clamp(value, 1, MaxSets);
    const std::int64_t items = static_cast<std::int64_t>(itemsInSet) * _counter;
    if (counterLabel) counterLabel->SetText(std::to_string(items));
    if (priceLabel) priceLabel->SetText(menu::NumberText(Price()));
}

void BuyItemsPopup::Init() {
    const PlayerData* record = menu::Record(GetEngine());
    float setPrice = 0;
    if (itemType == ItemType::RepairKit) {
        if (record) setPrice = static_cast<float>(record->repairKit.price);
    } else if (const af::AmmoTable* table = GetEngine().Service<af::AmmoTable>()) {
        if (const af::AmmoRow* row = table->Row(SoldShellRow)) setPrice = static_cast<float>(row->price);
    }
    // The price is set before the count because Counter(1) writes the price label from it.
    Price(setPrice);
    Counter(1);
}

void BuyItemsPopup::OnEnable() { Init(); }

// Nothing is cleared before the handlers are added, so this must run once per popup; a second run
// would make one tap step the count twice.
void BuyItemsPopup::OnFirstFrame() {
    af::Handle<BuyItemsPopup> self(this);
    auto bind = [self](af::ButtonWidget* button, auto action) {
        if (!button) return;
        button->onClick.Add([self, action] {
            if (BuyItemsPopup* popup = self.Get()) action(*popup);
        });
    };
    bind(arrowLeft, [](BuyItemsPopup& p) { p.Counter(p.Counter() - 1); });
    bind(arrowRight, [](BuyItemsPopup& p) { p.Counter(p.Counter() + 1); });
    bind(buyButotn, [](BuyItemsPopup& p) { p.Buy(); });
    bind(cancelButton, [](BuyItemsPopup& p) { p.GetObject().SetActive(false); });
}

void BuyItemsPopup::Buy() {
    PlayerData* record = menu::Record(GetEngine());
    if (!record || itemsInSet <= 0) return;
    const float cost = Price();
    if (record->gold < cost) return;
    // A reference into the record, so the addition below changes the saved stock itself.
    std::int32_t& stock = itemType == ItemType::RepairKit ? record->repairKit.amount : record->ammoAmount;
    const std::int64_t items = static_cast<std::int64_t>(itemsInSet) * _counter;
    // Checked before any gold is taken, and summed in 64 bits so it cannot overflow. With 99990 in
    // stock, 9 items are accepted and 10 are refused.
    if (stock < 0 || static_cast<std::int64_t>(stock) + items > MaxStock) return;
    record->gold -= cost;
    menu::RefreshGold(GetEngine());
    stock += static_cast<std::int32_t>(items);
    if (PrepairScreen* screen = GetEngine().FindFirst<PrepairScreen>()) {
        af::Label* label = itemType == ItemType::RepairKit ? screen->currentKitAmount : screen->currentAmmoAmount;
        if (label) label->SetText(std::to_string(stock));
    }
    menu::SaveProgress(GetEngine());
}
