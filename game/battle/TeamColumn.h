#pragma once
// A team's column of health bars on the battle HUD. Up to CompactAbove bars it stacks them as
// they are (avatar, bar, percentage); with more it folds them into a compact strip, a few small
// tiles to a row, each the tank's picture over a thin armour bar, so a 1-against-10 battlefield
// does not run ten bars down the screen. The spawner fills the column; this only lays it out.
#include "platform/engine/Component.h"
#include "platform/ui/UiTypes.h"

class TeamColumn : public af::Component {
public:
    static constexpr int CompactAbove = 6;
    static constexpr int TilesPerRow = 5;
    static constexpr af::UiVec2 TileSize{40, 30};

    explicit TeamColumn(bool rightSide) : rightSide(rightSide) {}
    bool Compact() const { return compact; }

protected:
    void OnFrame() override;

private:
    void Fold();

    bool rightSide = false;
    bool compact = false;
};
