#pragma once
// The health bar of one tank on the battle HUD: a filled image coloured by the share of armour
// left, the percentage and the tank's (or player's) name. The tank's TankController writes its
// armour into it; the spawners place a copy of a team's template in that team's container.
#include <array>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/UiTypes.h"

namespace af {
class ImageView;
class Label;
}

class IngameTankInfo : public af::Component {
public:
    IngameTankInfo() = default;
    // Templates pass their band colours here, so they are known when the bar is created.
    explicit IngameTankInfo(std::vector<af::UiColor> bandColors) : sliderColor(std::move(bandColors)) {}

    af::ImageView* avatar = nullptr;
    af::ImageView* avatarDead = nullptr;
    af::ImageView* indicator = nullptr;
    // Index 0 high armour, 1 middle, 2 low.
    std::vector<af::UiColor> sliderColor;
    af::Label* valueLabel = nullptr;
    af::Label* playerName = nullptr;
    // (upper, lower) bounds of the armour share per band, tested in order; filled at creation.
    std::array<std::array<float, 2>, 3> ColorRange{};
    float _maxValue = 0;
    float _value = 0;

    float MaxValue() const { return _maxValue; }
    void MaxValue(float value) { _maxValue = value; }
    float Value() const { return _value; }
    void Value(float value);

    // The colour of the first band holding `hpValue` (bounds included); band 0 outside all bands.
    af::UiColor GetColor(float hpValue) const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    af::UiColor BandColor(size_t band) const;
    bool valueShown = false;
};
