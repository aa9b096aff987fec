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
    int count = std::max(1, constraintCount);
    switch (constraint) {
    case GridConstraint::FixedColumns: return count;
    case GridConstraint::FixedRows: return std::max(1, (n + count - 1) / count);
    case GridConstraint::Flexible: break;
    }
    float step = cellSize.x + spacing.x;
    if (!(step > 0)) return std::max(1, n);
    // A small tolerance so cells that fit exactly are not pushed to the next row by rounding.
    float fit = (Inner(content).w + spacing.x + 0.001f) / step;
    return std::max(1, static_cast<int>(std::floor(std::min(fit, 1e6f))));
}

std::vector<UiBox> GridLayout::Arrange(const UiBox& content) const {
    int n = static_cast<int>(PlacedChildren().size());
    std::vector<UiBox> boxes;
    if (n == 0) return boxes;
    UiBox inner = Inner(content);
    int cols = Columns(content, n);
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

std::vector<UiBox> VerticalLayout::Arrange(const UiBox& content) const {
    std::vector<Object*> children = PlacedChildren();
    std::vector<UiBox> boxes;
    if (children.empty()) return boxes;
    UiBox inner = Inner(content);
    float n = static_cast<float>(children.size());
    float sharedHeight = std::max(0.0f, (inner.h - spacing * (n - 1)) / n);

    std::vector<UiVec2> sizes;
    float total = spacing * (n - 1);
    for (Object* child : children) {
        // A child's own size is what its anchors would give it inside the container.
        UiBox natural = inner;
        if (auto* r = child->GetComponent<WidgetRect>()) natural = r->Resolve(inner);
        UiVec2 size{controlChildWidth ? inner.w : natural.w,
                    controlChildHeight ? sharedHeight : natural.h};
        sizes.push_back(size);
        total += size.y;
    }
    float y = inner.y + (inner.h - total) * VerticalFraction(childAlignment);
    for (const UiVec2& size : sizes) {
        float x = inner.x + (inner.w - size.x) * HorizontalFraction(childAlignment);
        boxes.push_back({x, y, size.x, size.y});
        y += size.y + spacing;
    }
    return boxes;
}

} // namespace af
