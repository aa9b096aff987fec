#include "game/battle/TeamColumn.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

void TeamColumn::OnFrame() {
    if (compact) return;
    auto* stack = GetObject().GetComponent<af::VerticalLayout>();
    if (stack && static_cast<int>(stack->PlacedChildren().size()) > CompactAbove) Fold();
}

void TeamColumn::Fold() {
    compact = true;
    af::Object& column = GetObject();
    // One container per object: the stack goes (at the end of this frame) and the tiles take over.
    if (auto* stack = column.GetComponent<af::VerticalLayout>()) GetEngine().Destroy(stack);
    auto* tiles = column.AddComponent<af::GridLayout>();
    tiles->cellSize = TileSize;
    tiles->spacing = {3, 3};
    tiles->constraint = af::GridConstraint::FixedColumns;
    tiles->constraintCount = TilesPerRow;
    tiles->childAlignment = rightSide ? af::UiAlign::TopRight : af::UiAlign::TopLeft;
    // Each bar: the picture filling the tile's top, the armour a strip along its bottom, no words.
    for (af::Object* bar : column.Children()) {
        if (af::Object* avatar = bar->FindChild("Avatar")) {
            af::WidgetRect& r = af::EnsureWidgetRect(*avatar);
            r.SetFixed({0.5f, 0}, {0.5f, 0}, {0, 2}, {TileSize.x - 4, TileSize.y - 12});
        }
        if (af::Object* back = bar->FindChild("Back")) {
            af::WidgetRect& r = af::EnsureWidgetRect(*back);
            r.anchorMin = {0, 1};
            r.anchorMax = {1, 1};
            r.pivot = {0.5f, 1};
            r.position = {0, -2};
            r.sizeDelta = {-4, 7};
            for (const char* words : {"Value", "PlayerName"})
                if (af::Object* o = back->FindChild(words)) o->SetActive(false);
        }
    }
}
