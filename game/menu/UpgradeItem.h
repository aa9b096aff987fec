#pragma once
// One characteristic's row on the upgrade screen: its bar for the selected tank, what one step
// adds, and the buy button with the next step's price. Each step costs 20 gold more than the
// one before; the button is offered while the tank's level is at most the row's step limit.
// Buying spends gold, raises the level by one and saves at once.
#include <cstdint>

#include "game/data/UpgradeData.h"
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class ImageView;
class Label;
}

class UpgradeItem : public af::Component {
public:
    static constexpr std::int32_t PriceStep = 20;  // gold added per level already bought

    UpgradeItem(UpgradeData::UpgradeType type, af::ButtonWidget* buyButton) : type(type), buyButton(buyButton) {}

    UpgradeData::UpgradeType type;
    af::ImageView* slider = nullptr;
    af::Label* stepValue = nullptr;
    af::Label* price_label = nullptr;
    af::ButtonWidget* buyButton = nullptr;
    // Shown in the button's place once the last step is bought (the scene's own).
    af::Label* maxLabel = nullptr;

    void BuyClick();
    void UpdateUpgradeInfo();
    void RefreshBuyButton();
    // Price of the next step of `type` for the selected tank; held at the int's limit rather
    // than wrapping (a wrapped price would pay the player). 0 without a record.
    std::int32_t GetPrice() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
};
