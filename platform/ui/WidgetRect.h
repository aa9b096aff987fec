#pragma once
// The rectangle of a widget object, placed relative to its parent's rectangle. Every widget
// component adds one to its object when missing; an object without one fills its parent.
//
// Anchors are fractions of the parent (0,0 top-left, 1,1 bottom-right). With both anchors on one
// point the widget has a fixed size (`sizeDelta`) and sits with its pivot `position` away from
// that point; with anchors apart it stretches, and `sizeDelta` is added to the anchored span.
// The object's local scale (x, y) scales the widget and its children about the pivot.
//
// The computed rectangles are refreshed by the canvas when it lays out (before drawing and
// before each pointer event); a layout container may drive them instead of the anchors.
#include "platform/engine/Component.h"
#include "UiTypes.h"

namespace af {

class WidgetRect : public Component {
public:
    UiVec2 anchorMin{0.5f, 0.5f};
    UiVec2 anchorMax{0.5f, 0.5f};
    UiVec2 pivot{0.5f, 0.5f};
    UiVec2 position;   // canvas units, from the anchors' reference point to the pivot
    UiVec2 sizeDelta{100, 100};
    bool ignoreLayout = false;  // a layout container leaves this child where its anchors put it

    // Shorthands for the common placements.
    void SetFixed(UiVec2 anchor, UiVec2 pivotAt, UiVec2 offset, UiVec2 size);
    void SetStretch(UiPadding inset = {});

    // Where the anchors put this rectangle inside `parent` (before any scale).
    UiBox Resolve(const UiBox& parent) const;

    // Results of the last layout.
    const UiBox& ScreenRect() const { return screenRect; }  // pixels
    const UiBox& CanvasRect() const { return canvasRect; }  // canvas units, scales applied

private:
    friend class UiRoot;
    UiBox screenRect;
    UiBox canvasRect;
    bool reportedBadRect = false;
};

// The widget rectangle of an object, added when missing.
WidgetRect& EnsureWidgetRect(Object& object);

} // namespace af
