#pragma once
// A TrueType face read at run time (DejaVu Sans from fonts-dejavu-core), with glyph atlases
// baked per pixel size on first use. Measuring needs no atlas, so best-fit searches stay cheap.
// Covers Latin-1 and the few typographic signs the game's texts use; anything else draws '?'.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace af {

struct GlyphAtlas {
    int pixelSize = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // coverage, one byte per texel
    struct Glyph {
        float x0, y0, x1, y1;     // quad relative to the pen on the baseline, pixels, y down
        float u0, v0, u1, v1;
        float advance;
    };
    std::map<std::uint32_t, Glyph> glyphs;
    unsigned texture = 0;  // the GL name, filled in by the painter
};

class Font {
public:
    // Null, with a message naming the path (and the package that ships it), when the file is
    // missing or not a font.
    static std::unique_ptr<Font> Load(const std::filesystem::path& path, std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Metrics for an em size in pixels.
    float Ascent(float pixels) const;
    float LineHeight(float pixels) const;
    float Advance(std::uint32_t codepoint, float pixels) const;
    float Kerning(std::uint32_t left, std::uint32_t right, float pixels) const;
    bool HasGlyph(std::uint32_t codepoint) const;

    // The atlas for a size (rounded, 4..160 px), baked on first request.
    GlyphAtlas& Atlas(int pixelSize);
    std::map<int, GlyphAtlas>& Atlases() { return atlases; }

private:
    Font() = default;
    float Scale(float pixels) const;

    std::vector<unsigned char> data;
    struct Info;
    std::unique_ptr<Info> info;
    std::map<int, GlyphAtlas> atlases;
};

// Decodes UTF-8; malformed bytes come back as U+FFFD so bad text never stops a frame.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

// The codepoint actually drawn for `c`: itself when the face has it, else '?'.
std::uint32_t DrawableCodepoint(const Font& font, std::uint32_t c);

} // namespace af
