/*
 * Collects a frame's interface as triangles in one CPU vertex list, cut into batches by texture,
 * and sends it to GL in Flush. Images and text all end up in Triangle, which decides whether the
 * open batch can be continued; the mode carried by each vertex tells the shader how to use the
 * texture, so one program serves everything. Init has to succeed before anything is flushed, and
 * sprites have to be registered before the images that name them are added. What is added later is
 * drawn over what was added earlier.
 */
#include "platform/render/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/render/Shaders.h"
#include "platform/render/TextLayout.h"

namespace af {
namespace {

// These values have to agree with UiFragment, which tells them apart by the thresholds 0.5 and
// 1.5.
constexpr float Solid = 0, Glyph = 1, Picture = 2;

// Screen direction (y down) of an angle measured clockwise from straight up.
void Direction(float degrees, float& dx, float& dy) {
    // 0 degrees gives (0, -1), up the screen, and 90 gives (1, 0), to the right.
    float a = degrees * DegToRad;
    dx = std::sin(a);
    dy = -std::cos(a);
}

float OriginAngle(FillOrigin origin) {
    switch (origin) {
    case FillOrigin::Top: return 0;
    case FillOrigin::Right: return 90;
    case FillOrigin::Bottom: return 180;
    case FillOrigin::Left: return 270;
    }
    return 0;
}

} // namespace

// Needs the GL context still current. The atlas textures were made by AtlasTexture on the fonts'
// atlases, so they are deleted here while the fonts are still alive.
UiPainter::~UiPainter() {
    for (auto& [key, sprite] : sprites) glDeleteTextures(1, &sprite.texture);
    for (Font* f : {regular.get(), bold.get()})
        if (f)
            for (auto& [size, atlas] : f->Atlases())
                if (atlas.texture) glDeleteTextures(1, &atlas.texture);
    if (white) glDeleteTextures(1, &white);
    if (buffer) glDeleteBuffers(1, &buffer);
    if (vao) glDeleteVertexArrays(1, &vao);
}

bool UiPainter::Init(bool es, const std::filesystem::path& fontFolder, std::string* error) {
    if (!program.Build(es, shaders::UiVertex, shaders::UiFragment, error)) return false;
    program.Use();
    // Texture unit 0 is the one Flush makes active before binding each batch's texture.
    glUniform1i(program.Uniform("uTexture"), 0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    // The vertex array remembers this buffer and layout, so Flush can refill the buffer without
    // describing the attributes again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, mode)));
    glBindVertexArray(0);

    const std::uint8_t opaque[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, opaque);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::string why;
    regular = Font::Load(fontFolder / "DejaVuSans.ttf", &why);
    if (!regular) {
        // The bold face is not tried after this: the regular one supplies the line metrics and the
        // fallback, and AddTextCommand draws nothing without it.
        fontError = why;
        Log::Error("render: " + why + "; text will not be drawn");
        return true;
    }
    bold = Font::Load(fontFolder / "DejaVuSans-Bold.ttf", &why);
    if (!bold) Log::Warning("render: " + why + "; bold text uses the regular face");
    return true;
}

bool UiPainter::RegisterSprite(const std::string& key, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The byte count must match exactly, because glTexImage2D reads width * height * 4 bytes from
    // the vector whatever its length. The product is formed in size_t.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Error("render: sprite '" + key + "' has " + std::to_string(rgba.size()) + " bytes for " +
                   std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels; not registered");
        return false;
    }
    Sprite& s = sprites[key];
    // A key registered again keeps its texture name, so triangles already queued with it stay
    // valid and show the new picture when flushed.
    if (!s.texture) glGenTextures(1, &s.texture);
    s.width = width;
    s.height = height;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void UiPainter::Triangle(const Vertex& a, const Vertex& b, const Vertex& c, GLuint texture) {
    // Solid triangles ignore the texture, so they join whatever batch is open.
    if (batches.empty() || (texture && batches.back().texture != texture)) {
        // A batch still marked white holds only solid triangles, so it can take on the first real
        // texture that comes. Solid, sprite A, solid, sprite B thus makes two batches: the first
        // three share A's. Only the last batch is ever extended, which keeps the drawing order.
        if (!batches.empty() && batches.back().texture == white && texture) batches.back().texture = texture;
        else batches.push_back({texture ? texture : white, vertices.size(), 0});
    }
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    batches.back().count += 3;
}

void UiPainter::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                     const UiColor& c, float mode, GLuint texture) {
    Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, mode};
    Vertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, mode};
    Vertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, mode};
    Vertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, mode};
    Triangle(a, b, d, texture);
    Triangle(a, d, e, texture);
}

void UiPainter::TurnedQuad(const UiBox& box, float degrees, const UiColor& c, float mode, GLuint texture) {
    // y grows downwards, so a positive angle turns clockwise on the screen.
    const float radians = degrees * 3.14159265358979f / 180.0f;
    // The box turns about its centre and each corner keeps its texture coordinates, so the picture
    // turns too. At 90 degrees the top-left corner (-hw, -hh) lands at (hh, -hw), to the upper
    // right.
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float cx = box.x + box.w * 0.5f, cy = box.y + box.h * 0.5f;
    auto corner = [&](float dx, float dy, float u, float v) {
        return Vertex{cx + dx * cs - dy * sn, cy + dx * sn + dy * cs, u, v, c.r, c.g, c.b, c.a, mode};
    };
    const float hw = box.w * 0.5f, hh = box.h * 0.5f;
    Vertex a = corner(-hw, -hh, 0, 0), b = corner(hw, -hh, 1, 0), d = corner(hw, hh, 1, 1), e = corner(-hw, hh, 0, 1);
    Triangle(a, b, d, texture);
    Triangle(a, d, e, texture);
}

void UiPainter::AddRect(const UiBox& box, const UiColor& color) {
    Quad(box.x, box.y, box.Right(), box.Bottom(), 0, 0, 1, 1, color, Solid, 0);
}

void UiPainter::Add(const UiDrawCommand& c) {
    // NaN has to be stopped here, since it would slip through the size tests in AddImage: every
    // ordered comparison with it is false.
    if (!std::isfinite(c.rect.x) || !std::isfinite(c.rect.y) || !std::isfinite(c.rect.w) || !std::isfinite(c.rect.h))
        return;
    if (c.kind == UiDrawKind::Image) AddImage(c);
    else AddTextCommand(c);
}

void UiPainter::AddImage(const UiDrawCommand& c) {
    if (c.color.a <= 0 || c.rect.w <= 0 || c.rect.h <= 0) return;
    UiBox box = c.rect;
    GLuint texture = 0;
    float mode = Solid;
    if (!c.sprite.empty()) {
        auto found = sprites.find(c.sprite);
        if (found != sprites.end()) {
            texture = found->second.texture;
            mode = Picture;
            if (c.preserveAspect) {
                float aspect = static_cast<float>(found->second.width) / static_cast<float>(found->second.height);
                // The largest box of the sprite's shape, centred: a 200x100 sprite in a 100x100
                // box has aspect 2, so w is 100, h is 50 and the top moves down by 25.
                float w = std::min(box.w, box.h * aspect), h = w / aspect;
                box = {box.x + (box.w - w) * 0.5f, box.y + (box.h - h) * 0.5f, w, h};
            }
        } else if (!reportedMissing[c.sprite]) {
            // Warned once per key, or a widget added every frame would flood the log.
            reportedMissing[c.sprite] = true;
            Log::Warning("render: no sprite '" + c.sprite + "' registered; drawing a plain rectangle");
        }
    }
    float amount = std::clamp(std::isfinite(c.fillAmount) ? c.fillAmount : 1.0f, 0.0f, 1.0f);
    if (c.fillMethod == FillMethod::None || amount >= 1) {
        // Rotation applies to whole images only; the partial fills below are drawn upright.
        if (c.rotation != 0 && std::isfinite(c.rotation)) {
            TurnedQuad(box, c.rotation, c.color, mode, texture);
            return;
        }
        Quad(box.x, box.y, box.Right(), box.Bottom(), 0, 0, 1, 1, c.color, mode, texture);
        return;
    }
    if (amount <= 0) return;
    // A partial fill cuts the box and the texture coordinates by the same share, so the picture is
    // uncovered rather than squeezed. A quarter from the right of a box 100 wide covers 75 to 100
    // with u from 0.75 to 1.
    switch (c.fillMethod) {
    case FillMethod::Horizontal:
        if (c.fillOrigin == FillOrigin::Right)
            Quad(box.Right() - box.w * amount, box.y, box.Right(), box.Bottom(), 1 - amount, 0, 1, 1, c.color, mode, texture);
        else
            Quad(box.x, box.y, box.x + box.w * amount, box.Bottom(), 0, 0, amount, 1, c.color, mode, texture);
        break;
    case FillMethod::Vertical:
        if (c.fillOrigin == FillOrigin::Top)
            Quad(box.x, box.y, box.Right(), box.y + box.h * amount, 0, 0, 1, amount, c.color, mode, texture);
        else
            Quad(box.x, box.Bottom() - box.h * amount, box.Right(), box.Bottom(), 0, 1 - amount, 1, 1, c.color, mode, texture);
        break;
    case FillMethod::Radial360:
        RadialFill(box, c.color, mode, texture, c.fillOrigin, amount, c.fillClockwise);
        break;
    case FillMethod::None: break;
    }
}

// Draws a fan of triangles from the centre to the box's edge. Angles are kept relative to the
// origin and signed, negative for a counterclockwise sweep.
void UiPainter::RadialFill(const UiBox& box, const UiColor& color, float mode, GLuint texture, FillOrigin origin,
                           float amount, bool clockwise) {
    float cx = box.x + box.w * 0.5f, cy = box.y + box.h * 0.5f;
    float hw = box.w * 0.5f, hh = box.h * 0.5f;
    float start = OriginAngle(origin), sweep = 360 * amount * (clockwise ? 1.0f : -1.0f);
    // Between two samples the edge point must stay on one side of the box, so the corners are
    // samples too; then every triangle of the fan lies exactly on the box's edge.
    std::vector<float> angles{0, sweep};
    // Width comes first because the angle is measured from up, not from the x axis: 45 for a
    // square, about 63.4 for a box twice as wide as high.
    float cornerAngle = std::atan2(hw, hh) * RadToDeg;  // top-right corner, clockwise from up
    for (float corner : {cornerAngle, 180 - cornerAngle, 180 + cornerAngle, 360 - cornerAngle})
        for (float turn : {-360.0f, 0.0f, 360.0f}) {
            // The extra turns catch corners beyond the 0/360 seam. In a square filled clockwise by
            // half from the left, start is 270 and sweep 180; the top-right corner gives 45 - 270
            // = -225, out of range, but 135 with a turn added.
            float rel = corner + turn - start;
            if (clockwise ? rel > 0 && rel < sweep : rel < 0 && rel > sweep) angles.push_back(rel);
        }
    std::sort(angles.begin(), angles.end(), [&](float a, float b) { return clockwise ? a < b : a > b; });
    auto edge = [&](float rel) {
        float dx, dy;
        Direction(start + rel, dx, dy);
        // The ray ends at whichever side it meets first. A component near zero never reaches its
        // pair of sides, so it counts as infinitely far instead of being divided by; a unit vector
        // cannot have both near zero.
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : INFINITY,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : INFINITY);
        float x = cx + dx * t, y = cy + dy * t;
        return Vertex{x, y, (x - box.x) / box.w, (y - box.y) / box.h, color.r, color.g, color.b, color.a, mode};
    };
    Vertex centre{cx, cy, 0.5f, 0.5f, color.r, color.g, color.b, color.a, mode};
    for (size_t i = 0; i + 1 < angles.size(); ++i) Triangle(centre, edge(angles[i]), edge(angles[i + 1]), texture);
}

GLuint UiPainter::AtlasTexture(GlyphAtlas& atlas) {
    // Uploaded on first use only; later calls return the same texture without looking at the
    // pixels again.
    if (atlas.texture) return atlas.texture;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are one byte per pixel and may not be a multiple of 4 long, which GL's default
    // alignment would expect.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlas.texture = t;
    return t;
}

void UiPainter::AddTextCommand(const UiDrawCommand& c) {
    // Written as a negation so that a NaN size is turned away too.
    if (!regular || c.runs.empty() || !(c.fontPixels > 0)) return;
    TextBlock block = c.bestFit ? LayOutTextBestFit(*regular, bold.get(), c.runs, c.fontPixels, c.minFontPixels,
                                                    c.rect, c.align, c.wrap)
                                : LayOutText(*regular, bold.get(), c.runs, c.fontPixels, c.rect, c.align, c.wrap);
    // Glyphs come from an atlas of a whole size between 4 and 160 and are scaled to the size laid
    // out: 200 pixel text uses the 160 atlas at scale 1.25. The clamp also bounds how many atlases
    // fractional or huge sizes can call for.
    int atlasSize = std::clamp(static_cast<int>(std::lround(block.pixels)), 4, 160);
    float scale = block.pixels / static_cast<float>(atlasSize);
    for (const PlacedGlyph& g : block.glyphs) {
        Font& face = g.bold && bold ? *bold : *regular;
        GlyphAtlas& atlas = face.Atlas(atlasSize);
        auto found = atlas.glyphs.find(g.codepoint);
        if (found == atlas.glyphs.end()) continue;
        const GlyphAtlas::Glyph& q = found->second;
        if (q.x1 <= q.x0) continue;  // a space
        // Whole-pixel baselines keep small text crisp.
        float x = std::round(g.x), y = std::round(g.baseline);
        UiColor color = g.color;
        Quad(x + q.x0 * scale, y + q.y0 * scale, x + q.x1 * scale, y + q.y1 * scale, q.u0, q.v0, q.u1, q.v1, color,
             Glyph, AtlasTexture(atlas));
    }
}

void UiPainter::AddText(const std::string& text, float x, float y, float pixels, const UiColor& color, bool isBold) {
    UiDrawCommand c;
    c.kind = UiDrawKind::Text;
    // With an empty rectangle the alignment shifts the text about the point (x, y) itself, and no
    // width is there to wrap to.
    c.rect = {x, y, 0, 0};
    c.runs = {{text, isBold, color}};
    c.fontPixels = pixels;
    c.wrap = false;
    AddTextCommand(c);
}

void UiPainter::Flush(int width, int height) {
    // Taken before the early return, so Batches() reports 0 after an empty frame.
    lastBatches = static_cast<int>(batches.size());
    if (vertices.empty()) {
        batches.clear();
        return;
    }
    // Order alone decides what covers what, so depth testing is off. Culling is off because
    // clockwise and counterclockwise radial fills wind their triangles in opposite directions.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // UiFragment outputs colour already multiplied by alpha, so the source factor is one; using
    // alpha here would apply it twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program.Use();
    glUniform2f(program.Uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    // Depth testing and culling are left off, so a pass that follows and needs them has to enable
    // them.
    glDisable(GL_BLEND);
    // Clearing keeps the vectors' capacity, so later frames of similar size need no new
    // allocation.
    vertices.clear();
    batches.clear();
}

} // namespace af
