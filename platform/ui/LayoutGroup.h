#pragma once
// Containers that place their children instead of the children's anchors: the team columns of
// health bars, the mission list, crew grids, the rows of the garage's screens. Children are placed in sibling order; inactive
// children and those marked `ignoreLayout` take no place. The canvas asks a container for its
// children's rectangles while it lays out, so nothing is stored in the children's anchors.
#include <vector>

#include "UiTypes.h"
#include "platform/engine/Component.h"

namespace af {

class Object;

class LayoutGroup : public Component {
public:
    UiPadding padding;
    UiAlign childAlignment = UiAlign::TopLeft;

    // The children this container places, in order.
    std::vector<Object*> PlacedChildren() const;
    // Rectangles for PlacedChildren(), in the same order, inside `content` (the container's own
    // rectangle, before its scale).
    virtual std::vector<UiBox> Arrange(const UiBox& content) const = 0;

protected:
    void OnCreate() override;
    UiBox Inner(const UiBox& content) const;
};

enum class GridConstraint { Flexible, FixedColumns, FixedRows };

class GridLayout : public LayoutGroup {
public:
    UiVec2 cellSize{100, 100};
    UiVec2 spacing;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;  // columns or rows; below 1 counts as 1

    int Columns(const UiBox& content, int childCount) const;
    std::vector<UiBox> Arrange(const UiBox& content) const override;
};

class VerticalLayout : public LayoutGroup {
public:
    float spacing = 0;
    // Stretch children to the inner width; share the inner height out evenly between them.
    bool controlChildWidth = false;
    bool controlChildHeight = false;

    std::vector<UiBox> Arrange(const UiBox& content) const override;
};

// The same along x: children left to right.
class HorizontalLayout : public LayoutGroup {
public:
    float spacing = 0;
    // Share the inner width out evenly between the children; stretch them to the inner height.
    bool controlChildWidth = false;
    bool controlChildHeight = false;

    std::vector<UiBox> Arrange(const UiBox& content) const override;
};

} // namespace af
