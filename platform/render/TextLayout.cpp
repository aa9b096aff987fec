/*
 * Places text in two passes: runs are flattened into codepoints and broken into lines whose pen
 * positions start at zero, then each line is measured and its glyphs are shifted into the box by
 * the alignment. The second pass has to wait for the first, since the vertical start depends on
 * the number of lines. Best fit has no measure of its own: it repeats the whole layout at falling
 * sizes until the block fits.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace af {
namespace {

// Keeps the run's index with each codepoint, so a word whose letters come from several runs is
// still measured and wrapped as one.
struct Item {
    std::uint32_t c;
    size_t run;
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;
};

} // namespace

TextBlock LayOutText(const Font& regular, const Font* bold, const std::vector<UiTextRun>& runs, float pixels,
                     const UiBox& box, UiAlign align, bool wrap) {
    TextBlock block;
    if (!std::isfinite(pixels) || pixels <= 0) return block;
    block.pixels = pixels;
    std::vector<Item> items;
    for (size_t r = 0; r < runs.size(); ++r)
        for (std::uint32_t c : DecodeUtf8(runs[r].text)) items.push_back({c, r});

    auto faceOf = [&](size_t run) -> const Font& { return runs[run].bold && bold ? *bold : regular; };
    auto advance = [&](const Item& it, const Item* next) {
        const Font& f = faceOf(it.run);
        std::uint32_t c = DrawableCodepoint(f, it.c);
        float a = f.Advance(c, pixels);
        // Kerning is added only inside a run, because the next run may use the other face, whose
        // glyphs this face's pairs do not describe.
        if (next && next->run == it.run) a += f.Kerning(c, DrawableCodepoint(f, next->c), pixels);
        return a;
    };

    std::vector<Line> lines(1);
    float limit = wrap && box.w > 0 ? box.w : INFINITY;
    size_t i = 0;
    while (i < items.size()) {
        if (items[i].c == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        // A word and the spaces before it move to the next line together.
        size_t end = i;
        while (end < items.size() && items[end].c == ' ') ++end;
        while (end < items.size() && items[end].c != ' ' && items[end].c != '\n') ++end;
        float wordWidth = 0;
        for (size_t k = i; k < end; ++k) wordWidth += advance(items[k], k + 1 < end ? &items[k + 1] : nullptr);
        Line* line = &lines.back();
        // With a limit of 100 and 70 used, a 40 wide word makes 110 and moves down. A word too
        // wide for an empty line stays there and overhangs, as another break would not help.
        if (line->width + wordWidth > limit && !line->glyphs.empty()) {
            lines.emplace_back();
            line = &lines.back();
            while (i < end && items[i].c == ' ') ++i;  // no leading spaces on a wrapped line
        }
        for (size_t k = i; k < end; ++k) {
            const UiTextRun& run = runs[items[k].run];
            line->glyphs.push_back({DrawableCodepoint(faceOf(items[k].run), items[k].c), line->width, 0, run.bold, run.color});
            line->width += advance(items[k], k + 1 < end ? &items[k + 1] : nullptr);
        }
        i = end;
    }

    float lineHeight = regular.LineHeight(pixels);
    float ascent = regular.Ascent(pixels);
    block.lines = static_cast<int>(lines.size());
    block.height = lineHeight * static_cast<float>(lines.size());
    float top = box.y + (box.h - block.height) * VerticalFraction(align);
    for (size_t l = 0; l < lines.size(); ++l) {
        Line& line = lines[l];
        // Trailing spaces do not count when centring or right-aligning.
        float visible = line.width;
        // A trailing space's pen position is the width of all that precedes it.
        for (auto it = line.glyphs.rbegin(); it != line.glyphs.rend() && it->codepoint == ' '; ++it) visible = it->x;
        block.width = std::max(block.width, visible);
        float left = box.x + (box.w - visible) * HorizontalFraction(align);
        float baseline = top + ascent + lineHeight * static_cast<float>(l);
        for (auto& g : line.glyphs) {
            g.x += left;
            g.baseline = baseline;
            block.glyphs.push_back(g);
        }
    }
    return block;
}

TextBlock LayOutTextBestFit(const Font& regular, const Font* bold, const std::vector<UiTextRun>& runs,
                            float pixels, float minPixels, const UiBox& box, UiAlign align, bool wrap) {
    if (!std::isfinite(minPixels) || minPixels <= 0) minPixels = 1;
    minPixels = std::min(minPixels, pixels);
    // Steps through whole sizes, 17.5 then 17 then 16; minPixels itself is left to the last
    // return, which accepts it whether it fits or not.
    for (float size = pixels; size > minPixels; size = std::ceil(size) - 1) {
        TextBlock block = LayOutText(regular, bold, runs, size, box, align, wrap);
        if (block.height <= box.h + 0.5f && block.width <= box.w + 0.5f) return block;
    }
    return LayOutText(regular, bold, runs, minPixels, box, align, wrap);
}

} // namespace af
