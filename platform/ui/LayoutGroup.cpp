/*
 * Computes the rectangles of a container's children from the container's own rectangle, without
 * writing to the children. Each Arrange collects PlacedChildren, shrinks the content box by the
 * padding and returns one box per placed child in the same order, so a caller can pair the two
 * lists by index. The grid gives its children one fixed cell size, while the vertical and
 * horizontal layouts share ArrangeInLine, which works in main and cross axes and swaps back to x
 * and y at the end.
 */
#include "LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "WidgetRect.h"
#include "platform/engine/Object.h"

namespace af {

void LayoutGroup::OnCreate() { EnsureWidgetRect(GetObject()); }

std::vector<Object*> LayoutGroup::PlacedChildren() const {
    std::vector<Object*> out;
    for (Object* child : GetObject().Children()) {
        if (!child->IsActiveSelf() || child->IsDestroyed()) continue;
        if (auto* r = child->GetComponent<WidgetRect>(); r && r->ignoreLayout) continue;
        out.push_back(child);
    }
    return out;
}

UiBox LayoutGroup::Inner(const UiBox& c) const {
    return {c.x + padding.left, c.y + padding.top,
            std::max(0.0f, c.w - padding.left - padding.right),
            std::max(0.0f, c.h - padding.top - padding.bottom)};
}

int GridLayout::Columns(const UiBox& content, int n) const {
    // At least 1, since the row count below divides by it.
    int count = std::max(1, constraintCount);
    switch (constraint) {
    case GridConstraint::FixedColumns: return count;
    // Rounds up so that no child is left over: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    // Few children may fill fewer rows than asked, as 4 in 3 rows give 2 columns and so 2 rows.
    case GridConstraint::FixedRows: return std::max(1, (n + count - 1) / count);
    case GridConstraint::Flexible: break;
    }
    float step = cellSize.x + spacing.x;
    // Cells without a positive step cannot be counted by width, so all children go in one row; the
    // negated test catches NaN as well.
    if (!(step > 0)) return std::max(1, n);
    // A small tolerance so cells that fit exactly are not pushed to the next row by rounding.
    float fit = (Inner(content).w + spacing.x + 0.001f) / step;
    // The last column has no gap after it, hence the extra spacing in `fit`: width 320 with cells
    // of 100 and gaps of 10 gives 330 / 110 = 3. The cap keeps the conversion to int in range.
    return std::max(1, static_cast<int>(std::floor(std::min(fit, 1e6f))));
}

std::vector<UiBox> GridLayout::Arrange(const UiBox& content) const {
    int n = static_cast<int>(PlacedChildren().size());
    std::vector<UiBox> boxes;
    if (n == 0) return boxes;
    UiBox inner = Inner(content);
    int cols = Columns(content, n);
    // A single row that is not full is aligned by the cells it has, not by the columns that would
    // fit.
    int usedCols = std::min(cols, n);
    int rows = (n + cols - 1) / cols;
    float blockW = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    float blockH = rows * cellSize.y + (rows - 1) * spacing.y;
    float x0 = inner.x + (inner.w - blockW) * HorizontalFraction(childAlignment);
    float y0 = inner.y + (inner.h - blockH) * VerticalFraction(childAlignment);
    for (int i = 0; i < n; ++i) {
        int col = i % cols, row = i / cols;
        boxes.push_back({x0 + col * (cellSize.x + spacing.x), y0 + row * (cellSize.y + spacing.y),
                         cellSize.x, cellSize.y});
    }
    return boxes;
}

namespace {

// Children one after another along x (`across` false: along y), each as large as its anchors
// make it inside the container, or sharing the main axis evenly (`shareMain`) and stretched
// across (`fillCross`).
std::vector<UiBox> ArrangeInLine(const std::vector<Object*>& children, const UiBox& inner, float spacing,
                                 bool shareMain, bool fillCross, UiAlign alignment, bool alongX) {
    std::vector<UiBox> boxes;
    if (children.empty()) return boxes;
    const float n = static_cast<float>(children.size());
    const float mainSpan = alongX ? inner.w : inner.h;
    // What is left after the gaps, split evenly: 3 children in 320 with spacing 10 get (320 - 20)
    // / 3 = 100 each.
    const float shared = std::max(0.0f, (mainSpan - spacing * (n - 1)) / n);

    std::vector<UiVec2> sizes;  // x: main axis, y: cross axis
    float total = spacing * (n - 1);
    for (Object* child : children) {
        // A child without a WidgetRect counts as large as the whole inner box.
        UiBox natural = inner;
        if (auto* r = child->GetComponent<WidgetRect>()) natural = r->Resolve(inner);
        const float main = shareMain ? shared : alongX ? natural.w : natural.h;
        const float cross = fillCross ? (alongX ? inner.h : inner.w) : alongX ? natural.h : natural.w;
        sizes.push_back({main, cross});
        total += main;
    }
    const float mainStart = alongX ? inner.x : inner.y, crossStart = alongX ? inner.y : inner.x;
    const float crossSpan = alongX ? inner.h : inner.w;
    const float mainFraction = alongX ? HorizontalFraction(alignment) : VerticalFraction(alignment);
    const float crossFraction = alongX ? VerticalFraction(alignment) : HorizontalFraction(alignment);
    // The total includes the gaps, so the children move as one block; when they need more than the
    // span, the leftover is negative and a non-zero fraction starts them before the inner edge.
    float at = mainStart + (mainSpan - total) * mainFraction;
    for (const UiVec2& size : sizes) {
        const float cross = crossStart + (crossSpan - size.y) * crossFraction;
        boxes.push_back(alongX ? UiBox{at, cross, size.x, size.y} : UiBox{cross, at, size.y, size.x});
        at += size.x + spacing;
    }
    return boxes;
}

} // namespace

std::vector<UiBox> VerticalLayout::Arrange(const UiBox& content) const {
    return ArrangeInLine(PlacedChildren(), Inner(content), spacing, controlChildHeight, controlChildWidth,
                         childAlignment, false);
}

std::vector<UiBox> HorizontalLayout::Arrange(const UiBox& content) const {
    return ArrangeInLine(PlacedChildren(), Inner(content), spacing, controlChildWidth, controlChildHeight,
                         childAlignment, true);
}

} // namespace af
