/*
 * Loads a TrueType file into memory, measures its characters and bakes them into one atlas per
 * pixel size. Load checks the table directory before stb_truetype parses the bytes; the parsed
 * face keeps pointing into data, so data must not change while the Font lives. Atlas packs the
 * characters in Ranges and HasGlyph consults the same table, so the two stay in step when a range
 * is added. DecodeUtf8 and DrawableCodepoint turn raw text into the codepoints to look up.
 */
#include "platform/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace af {
namespace {

// Printable ASCII, Latin-1, dashes, quotes, bullet, ellipsis, euro, arrows and stars.
struct Range {
    int first;
    int count;
};
// Each entry is a first codepoint and a count: {32, 95} covers 32 to 126. The counts add up to
// 210.
constexpr Range Ranges[] = {{32, 95}, {160, 96}, {0x2013, 2}, {0x2018, 8}, {0x2022, 1},
                            {0x2026, 1}, {0x20AC, 1}, {0x2190, 4}, {0x2605, 2}};

// stb_truetype trusts the file; a truncated or damaged one must be refused before it reads past
// the end. Checks the table directory of a single face against the file size.
bool TablesFit(const std::vector<unsigned char>& d) {
    auto u16 = [&](size_t at) { return static_cast<size_t>(d[at] << 8 | d[at + 1]); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    // The two readers above do no bounds checks, so the 12-byte header has to be present before
    // u16(4) reads the table count.
    if (d.size() < 12) return false;
    size_t tables = u16(4);
    if (12 + tables * 16 > d.size()) return false;
    for (size_t t = 0; t < tables; ++t) {
        size_t entry = 12 + t * 16;
        size_t offset = u32(entry + 8), length = u32(entry + 12);
        // Comparing with the remaining bytes avoids a sum that could overflow, and the first test
        // keeps the subtraction from wrapping. In a file of 1000 bytes, offset 900 with length 200
        // fails because 100 remain.
        if (offset > d.size() || length > d.size() - offset) return false;
    }
    return true;
}

} // namespace

struct Font::Info {
    stbtt_fontinfo face;
};

std::unique_ptr<Font> Font::Load(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Font> {
        if (error)
            *error = "font " + path.string() + " " + why +
                     " (it comes with the Debian package fonts-dejavu-core)";
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be opened");
    std::unique_ptr<Font> font(new Font());
    font->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font->info = std::make_unique<Info>();
    if (font->data.size() < 12) return fail("is not a TrueType font");
    int offset = stbtt_GetFontOffsetForIndex(font->data.data(), 0);
    // TablesFit reads the directory from byte 0, so a face that starts elsewhere, as in a font
    // collection, is refused, as is the -1 for an unknown format.
    if (offset != 0 || !TablesFit(font->data)) return fail("is not a TrueType font (or is damaged)");
    if (!stbtt_InitFont(&font->info->face, font->data.data(), offset))
        return fail("is not a TrueType font");
    return font;
}

// Defined here because deleting the unique_ptr needs the complete Info.
Font::~Font() = default;

// Maps the em square to pixels, as STBTT_POINT_SIZE does in Atlas; with another scale the measured
// widths would not match the baked glyphs.
float Font::Scale(float pixels) const { return stbtt_ScaleForMappingEmToPixels(&info->face, pixels); }

float Font::Ascent(float pixels) const {
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info->face, &ascent, &descent, &gap);
    return static_cast<float>(ascent) * Scale(pixels);
}

float Font::LineHeight(float pixels) const {
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info->face, &ascent, &descent, &gap);
    // descent is negative below the baseline, so subtracting it adds to the height: 1900, -500 and
    // a gap of 0 make 2400 units.
    return static_cast<float>(ascent - descent + gap) * Scale(pixels);
}

float Font::Advance(std::uint32_t c, float pixels) const {
    int advance, bearing;
    stbtt_GetCodepointHMetrics(&info->face, static_cast<int>(c), &advance, &bearing);
    return static_cast<float>(advance) * Scale(pixels);
}

float Font::Kerning(std::uint32_t left, std::uint32_t right, float pixels) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&info->face, static_cast<int>(left), static_cast<int>(right))) *
           Scale(pixels);
}

bool Font::HasGlyph(std::uint32_t c) const {
    bool inRange = std::any_of(std::begin(Ranges), std::end(Ranges), [&](const Range& r) {
        return c >= static_cast<std::uint32_t>(r.first) && c < static_cast<std::uint32_t>(r.first + r.count);
    });
    // Glyph index 0 is the face's missing-glyph entry.
    return inRange && stbtt_FindGlyphIndex(&info->face, static_cast<int>(c)) != 0;
}

GlyphAtlas& Font::Atlas(int pixelSize) {
    // Clamped before the lookup, so requests for 200 and 160 share one atlas.
    pixelSize = std::clamp(pixelSize, 4, 160);
    auto found = atlases.find(pixelSize);
    if (found != atlases.end()) return found->second;

    // A std::map leaves its elements in place when others are added, so references returned
    // earlier stay valid.
    GlyphAtlas& atlas = atlases[pixelSize];
    atlas.pixelSize = pixelSize;
    int glyphCount = 0;
    for (const auto& r : Ranges) glyphCount += r.count;
    std::vector<stbtt_packedchar> packed(static_cast<size_t>(glyphCount));
    std::vector<stbtt_pack_range> ranges;
    int at = 0;
    for (const auto& r : Ranges) {
        stbtt_pack_range pr{};
        pr.font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
        pr.first_unicode_codepoint_in_range = r.first;
        pr.num_chars = r.count;
        // Each range writes into its own slice of packed; the loop that reads the glyphs back
        // walks Ranges in the same order.
        pr.chardata_for_range = packed.data() + at;
        ranges.push_back(pr);
        at += r.count;
    }
    // Start from an estimate and grow until everything fits.
    int side = 64;
    while (side * side < glyphCount * (pixelSize + 4) * (pixelSize + 4)) side *= 2;
    // At 20 px the estimate is 210 * 24 * 24 = 120960 texels, which starts the search at side 512.
    // Every retry clears the pixels and packs from the beginning.
    for (;; side *= 2) {
        atlas.width = atlas.height = side;
        atlas.pixels.assign(static_cast<size_t>(side) * side, 0);
        stbtt_pack_context context;
        if (!stbtt_PackBegin(&context, atlas.pixels.data(), side, side, 0, 1, nullptr)) continue;
        // Small sizes get twice the texels across. The quad therefore comes from the offsets and
        // the texture coordinates from the packed box, as their widths differ.
        stbtt_PackSetOversampling(&context, pixelSize < 24 ? 2 : 1, 1);
        int ok = stbtt_PackFontRanges(&context, data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
        stbtt_PackEnd(&context);
        if (ok || side >= 4096) break;
    }
    at = 0;
    for (const auto& r : Ranges)
        for (int i = 0; i < r.count; ++i, ++at) {
            const stbtt_packedchar& p = packed[static_cast<size_t>(at)];
            // A space has no area but does have an advance, so it is kept.
            if (p.x1 == p.x0 && p.xadvance == 0) continue;
            float sw = 1.0f / static_cast<float>(side);
            atlas.glyphs[static_cast<std::uint32_t>(r.first + i)] = {
                p.xoff, p.yoff, p.xoff2, p.yoff2,
                p.x0 * sw, p.y0 * sw, p.x1 * sw, p.y1 * sw, p.xadvance};
        }
    return atlas;
}

std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The leading bits give the number of following bytes: 110 means one, 1110 two and 11110
        // three. A stray continuation byte gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask drops the length bits. For C3 A9, C3 leaves 3, and 3 * 64 + 0x29 is 0xE9.
        std::uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Skips just the lead byte, so the byte that broke the sequence is read afresh: C3 41
        // gives U+FFFD and then A.
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::uint32_t DrawableCodepoint(const Font& font, std::uint32_t c) { return font.HasGlyph(c) ? c : '?'; }

} // namespace af
