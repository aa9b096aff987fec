#pragma once
// The consumables shop of the preparation screen: one popup sells sets of additional shells,
// another sets of repair kits. Two arrows choose the number of sets, the labels show the total
// count and price, and Buy takes the gold and adds the items; the popup stays open with the
// same count. A purchase is saved at once (the next scene's reading of the save would otherwise
// take it back). Counts and stocks stay within bounds that a 32-bit stock can hold.
#include <cstdint>

#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class Label;
}

class BuyItemsPopup : public af::Component {
public:
    enum class ItemType : std::int32_t { Ammo = 0, RepairKit = 1 };

    // The most sets one purchase takes, and the most items a stock holds; a purchase that would
    // pass the stock's limit is refused like one without the gold.
    static constexpr int MaxSets = 99;
    static constexpr std::int32_t MaxStock = 99999;

    ItemType itemType = ItemType::Ammo;
    int itemsInSet = 1;
    af::ButtonWidget* arrowLeft = nullptr;
    af::ButtonWidget* arrowRight = nullptr;
    af::ButtonWidget* buyButotn = nullptr;
    af::ButtonWidget* cancelButton = nullptr;
    af::Label* counterLabel = nullptr;  // items: itemsInSet x counter
    af::Label* priceLabel = nullptr;    // gold: price x counter

    int Counter() const { return _counter; }
    // At least 1 and at most MaxSets; refreshes both labels.
    void Counter(int value);
    float Price() const { return _price * static_cast<float>(_counter); }
    void Price(float setPrice) { _price = setPrice; }

    // Takes the price of one set for the item and starts at one set.
    void Init();
    void Buy();

protected:
    void OnEnable() override;
    void OnFirstFrame() override;

private:
    int _counter = 1;
    float _price = 0;
};
