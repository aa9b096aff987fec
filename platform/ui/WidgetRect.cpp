/*
 * Places a widget's box inside its parent's from anchors, pivot, offset and size, working on each
 * axis separately.
 */
#include "WidgetRect.h"

#include <algorithm>

#include "platform/engine/Object.h"

namespace af {

void WidgetRect::SetFixed(UiVec2 anchor, UiVec2 pivotAt, UiVec2 offset, UiVec2 size) {
    anchorMin = anchorMax = anchor;
    pivot = pivotAt;
    position = offset;
    sizeDelta = size;
}

void WidgetRect::SetStretch(UiPadding inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // With a centred pivot, uneven insets shift the centre by half their difference. Left 10 and
    // right 30 in a parent 200 wide give position -10 and sizeDelta -40, so the box runs from 10
    // to 170.
    position = {(inset.left - inset.right) * 0.5f, (inset.top - inset.bottom) * 0.5f};
    sizeDelta = {-(inset.left + inset.right), -(inset.top + inset.bottom)};
}

UiBox WidgetRect::Resolve(const UiBox& parent) const {
    auto axis = [](float start, float length, float aMin, float aMax, float piv, float offset,
                   float delta, float& outStart, float& outLength) {
        float spanStart = start + aMin * length;
        float span = (aMax - aMin) * length;
        // Insets wider than the parent give an empty box, not a negative size.
        float size = std::max(0.0f, span + delta);
        float pivotAt = spanStart + span * piv + offset;
        outStart = pivotAt - size * piv;
        outLength = size;
    };
    UiBox box;
    axis(parent.x, parent.w, anchorMin.x, anchorMax.x, pivot.x, position.x, sizeDelta.x, box.x, box.w);
    axis(parent.y, parent.h, anchorMin.y, anchorMax.y, pivot.y, position.y, sizeDelta.y, box.y, box.h);
    return box;
}

WidgetRect& EnsureWidgetRect(Object& object) {
    // An existing rectangle is returned with its placement unchanged.
    if (auto* r = object.GetComponent<WidgetRect>()) return *r;
    return *object.AddComponent<WidgetRect>();
}

} // namespace af
