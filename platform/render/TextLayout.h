#pragma once
// Lays a paragraph of styled runs out in a rectangle: word wrap, explicit line breaks, nine-way
// alignment and best fit. Pure arithmetic on font metrics, so it is tested without a GL context.
#include <cstdint>
#include <vector>

#include "platform/render/Font.h"
#include "platform/ui/DrawList.h"

namespace af {

struct PlacedGlyph {
    std::uint32_t codepoint;
    float x;         // pen position, pixels
    float baseline;  // pixels from the top of the screen
    bool bold;
    UiColor color;
};

struct TextBlock {
    float pixels = 0;  // the size used (best fit may have shrunk it)
    float width = 0;   // of the widest line
    float height = 0;  // all lines
    int lines = 0;
    std::vector<PlacedGlyph> glyphs;
};

// `bold` may be null: bold runs then use the regular face.
TextBlock LayOutText(const Font& regular, const Font* bold, const std::vector<UiTextRun>& runs, float pixels,
                     const UiBox& box, UiAlign align, bool wrap);
// The same with best fit: the largest whole size in [minPixels, pixels] that fits the box, or
// the smallest when none does.
TextBlock LayOutTextBestFit(const Font& regular, const Font* bold, const std::vector<UiTextRun>& runs,
                            float pixels, float minPixels, const UiBox& box, UiAlign align, bool wrap);

} // namespace af
