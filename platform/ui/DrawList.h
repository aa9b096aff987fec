#pragma once
// What the renderer draws for a widget tree, in order: parents before children, siblings in
// their order, on one object its image before its text. Rectangles are in screen pixels from
// the top-left corner (canvas units for a world-space canvas drawn without a projection).
// Colours already carry the alpha of the fade groups above the widget.
#include <string>
#include <vector>

#include "UiTypes.h"

namespace af {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Where the filled part starts. Horizontal: Left/Right; vertical: Bottom/Top; radial: the
// edge the sweep starts from (Bottom, Right, Top, Left).
enum class FillOrigin { Left, Right, Bottom, Top };

struct UiTextRun {
    std::string text;
    bool bold = false;
    UiColor color;
    bool operator==(const UiTextRun&) const = default;
};

enum class UiDrawKind { Image, Text };

struct UiDrawCommand {
    UiDrawKind kind = UiDrawKind::Image;
    UiBox rect;
    float alpha = 1;  // the fade groups' product, for renderers that want it apart

    // Image: a plain rectangle when `sprite` is empty.
    UiColor color;
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    float fillAmount = 1;  // 0..1
    bool fillClockwise = true;
    bool preserveAspect = false;
    // Degrees, clockwise on the screen, about the rectangle's centre (a turning wheel). Only
    // unfilled images turn.
    float rotation = 0;

    // Text: the runs flow as one paragraph; measuring and line breaking are the renderer's.
    std::vector<UiTextRun> runs;
    float fontPixels = 0;
    UiAlign align = UiAlign::TopLeft;
    bool wrap = true;
    // With best fit the renderer picks the largest size in [minFontPixels, fontPixels] at which
    // the text fits the rectangle.
    bool bestFit = false;
    float minFontPixels = 0;

    // The object that produced the command, for debugging views and tests; not owned.
    const void* source = nullptr;
};

} // namespace af
