#pragma once
// One tank of the garage's shop: picture, name, five characteristic bars on the fixed scales,
// and either the buy button with the price plate (not owned) or the upgrade button (owned); the
// select button is always there and works only for an owned tank. Buying spends gold and saves
// at once; selecting makes it the tank the player drives. The shop (SelectTankMenu) copies one
// per tank of the chosen side from the "Prefabs/UI/ShopBlock" template.
#include <string>

#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class ImageView;
class Label;
}

struct Tank;

class ShopBlock : public af::Component {
public:
    af::ImageView* armorInd = nullptr;
    af::ImageView* speedInd = nullptr;
    af::ImageView* damageInd = nullptr;
    af::ImageView* reloadInd = nullptr;
    af::ImageView* detectRadiusInd = nullptr;
    af::ImageView* tankImage = nullptr;
    af::ImageView* selectFrame = nullptr;
    af::Label* tankName = nullptr;
    af::ButtonWidget* buyButton = nullptr;
    af::ButtonWidget* upgradeButton = nullptr;
    af::ButtonWidget* selectButton = nullptr;
    af::Label* priceText = nullptr;  // its parent object is the price plate

    void Init(std::string nameKey) { _nameKey = std::move(nameKey); }
    const std::string& NameKey() const { return _nameKey; }

    void Buy();
    void SelectTrain();
    // Writes the tank's bars, ownership controls, price, name and picture; an owned tank's block
    // moves to the front of the grid.
    void Refresh();

protected:
    void OnFirstFrame() override;

private:
    Tank* FindTank() const;
    std::string _nameKey;
};
