/*
 * Draws into an RGBA byte buffer in memory and saves it as PNG. Fill, Line, Dot and Text work out
 * how much of a pixel they cover and hand that to Blend, which mixes the colour in, so later calls
 * paint over earlier ones. Text takes its glyphs from a Face, which holds the font bytes and
 * stb_truetype's view of them. Width and Text walk the same code points with the same advances and
 * kerning, so alignment rests on the width really drawn.
 */
#include "Canvas.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace af::plot {

struct Face::Impl {
    std::vector<unsigned char> bytes;
    // Points into bytes rather than copying them, so bytes must stay unchanged for as long as info
    // is used.
    stbtt_fontinfo info{};
};

Face::Face() : impl(std::make_unique<Impl>()) {}
Face::~Face() = default;

std::shared_ptr<const Face> Face::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the font " + file.string());
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Face> face(new Face);
    face->impl->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const unsigned char* data = face->impl->bytes.data();
    // The empty test comes first so that stb_truetype is not handed a buffer with nothing to read.
    if (face->impl->bytes.empty() || !stbtt_InitFont(&face->impl->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        throw std::runtime_error(file.string() + " is not a TrueType font");
    return face;
}

// Reads the file again on each call, so keep the returned pointer when drawing many texts.
std::shared_ptr<const Face> Face::Default() {
    return Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

namespace {

// The code points of UTF-8 text (malformed bytes read as '?').
std::vector<int> CodePoints(const std::string& text) {
    std::vector<int> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot
        // start one.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C3 A9, n is 2 and the mask 0x1F, leaving 3;
        // the next byte adds 0x29, giving 3 * 64 + 41 = 233, 'é'.
        int cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

} // namespace

float Face::Width(const std::string& text, float pixels) const {
    const float scale = stbtt_ScaleForPixelHeight(&impl->info, pixels);
    float w = 0;
    const std::vector<int> cps = CodePoints(text);
    for (size_t i = 0; i < cps.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl->info, cps[i], &advance, &bearing);
        w += advance * scale;
        if (i + 1 < cps.size()) w += scale * stbtt_GetCodepointKernAdvance(&impl->info, cps[i], cps[i + 1]);
    }
    return w;
}

Canvas::Canvas(int w, int h, Colour background) : width(std::max(w, 1)), height(std::max(h, 1)) {
    pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = background.r;
        pixels[i + 1] = background.g;
        pixels[i + 2] = background.b;
        pixels[i + 3] = background.a;
    }
}

void Canvas::Blend(int x, int y, Colour c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    const float a = std::min(coverage, 1.0f) * c.a / 255.0f;
    std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = static_cast<std::uint8_t>(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = static_cast<std::uint8_t>(std::lround(p[2] + (c.b - p[2]) * a));
    // Alpha never falls, so an opaque background stays opaque under translucent colours.
    p[3] = static_cast<std::uint8_t>(std::max<int>(p[3], std::lround(255 * a)));
}

void Canvas::Fill(int x, int y, int w, int h, Colour c) {
    for (int j = std::max(y, 0); j < std::min(y + h, height); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width); ++i) Blend(i, j, c, 1);
}

void Canvas::Line(float x0, float y0, float x1, float y1, Colour c, float thickness) {
    // Coverage from the distance to the segment, so slopes come out smooth.
    const float half = std::max(thickness, 0.5f) / 2;
    // Coverage reaches zero at half + 0.5 from the segment, so a margin of half + 1 cuts nothing
    // off.
    const int left = static_cast<int>(std::floor(std::min(x0, x1) - half - 1));
    const int right = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
    const int top = static_cast<int>(std::floor(std::min(y0, y1) - half - 1));
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, width - 1); ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // A segment of zero length keeps t at 0 and comes out as a round dot instead of
            // dividing by zero.
            float t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            // With thickness 1, a pixel centre on the segment gets 1, one 0.5 away gets 0.5, and
            // one a full pixel away gets 0.
            Blend(x, y, c, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
        }
}

void Canvas::Dot(float cx, float cy, float radius, Colour c) {
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Blend(x, y, c, std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
        }
}

void Canvas::Text(const Face& face, const std::string& text, float x, float y, float pixels, Colour c, Align align,
                  bool vertical) {
    const stbtt_fontinfo& info = face.impl->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixels);
    const float w = face.Width(text, pixels);
    // The pen is relative to x: for a width of 40 it starts at 0, -20 or -40.
    float pen = align == Align::Left ? 0 : align == Align::Centre ? -w / 2 : -w;
    const std::vector<int> cps = CodePoints(text);
    for (size_t i = 0; i < cps.size(); ++i) {
        int gw = 0, gh = 0, ox = 0, oy = 0;
        // The glyph is rasterised at the pen's fraction and placed at its whole part: 12.75 gives
        // a shift of 0.75 and base 12. Floor keeps the fraction positive for the negative pens of
        // centred and right-aligned text.
        unsigned char* glyph = stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, pen - std::floor(pen), 0, cps[i],
                                                                &gw, &gh, &ox, &oy);
        const int base = static_cast<int>(std::floor(pen));
        for (int gy = 0; gy < gh; ++gy)
            for (int gx = 0; gx < gw; ++gx) {
                const float cover = glyph[gy * gw + gx] / 255.0f;
                if (cover <= 0) continue;
                const int u = base + ox + gx, v = oy + gy;  // along the text, and below its baseline
                // Vertical text is a quarter turn: u = 10, v = -3 lands at x - 3, y - 10.
                if (vertical)
                    Blend(static_cast<int>(x) + v, static_cast<int>(y) - u, c, cover);
                else
                    Blend(static_cast<int>(x) + u, static_cast<int>(y) + v, c, cover);
            }
        stbtt_FreeBitmap(glyph, nullptr);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cps[i], &advance, &bearing);
        pen += advance * scale;
        if (i + 1 < cps.size()) pen += scale * stbtt_GetCodepointKernAdvance(&info, cps[i], cps[i + 1]);
    }
}

void Canvas::WritePng(const std::filesystem::path& file) const {
    // Without the alpha channel: the pictures are opaque, and a third smaller so.
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, j = 0; i < pixels.size(); i += 4, j += 3) {
        rgb[j] = pixels[i];
        rgb[j + 1] = pixels[i + 1];
        rgb[j + 2] = pixels[i + 2];
    }
    // The last argument is the row stride in bytes; rows are packed without padding.
    if (!stbi_write_png(file.string().c_str(), width, height, 3, rgb.data(), width * 3))
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace af::plot
