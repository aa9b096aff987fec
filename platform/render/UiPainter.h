#pragma once
// Draws the widget toolkit's draw list on top of the scene: rectangles and sprites with their
// horizontal, vertical or radial fill, and text in DejaVu Sans (regular and bold) found at run
// time. Everything of a frame goes out in as few draws as the textures allow.
#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/GlProgram.h"
#include "platform/ui/DrawList.h"

namespace af {

class UiPainter {
public:
    UiPainter() = default;
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // A missing font is not fatal: text is skipped and `fontError` says what to install.
    bool Init(bool es, const std::filesystem::path& fontFolder, std::string* error);
    const std::string& FontError() const { return fontError; }
    bool HasFont() const { return regular != nullptr; }

    // Procedural pictures by the key widgets name in `sprite`; RGBA, rows from the top.
    bool RegisterSprite(const std::string& key, int width, int height, const std::vector<std::uint8_t>& rgba);

    void Add(const UiDrawCommand& command);
    void AddRect(const UiBox& box, const UiColor& color);
    void AddText(const std::string& text, float x, float y, float pixels, const UiColor& color, bool bold = false);
    // Draws everything added since the last call, on a `width` x `height` pixel target.
    void Flush(int width, int height);
    int Batches() const { return lastBatches; }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float mode;  // 0 solid, 1 glyph coverage, 2 picture
    };
    struct Batch {
        GLuint texture;
        size_t first;
        size_t count;
    };
    struct Sprite {
        GLuint texture = 0;
        int width = 0;
        int height = 0;
    };

    void AddImage(const UiDrawCommand& c);
    void AddTextCommand(const UiDrawCommand& c);
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const UiColor& color, float mode, GLuint texture);
    void Triangle(const Vertex& a, const Vertex& b, const Vertex& c, GLuint texture);
    void TurnedQuad(const UiBox& box, float degrees, const UiColor& color, float mode, GLuint texture);
    void RadialFill(const UiBox& box, const UiColor& color, float mode, GLuint texture,
                    FillOrigin origin, float amount, bool clockwise);
    GLuint AtlasTexture(GlyphAtlas& atlas);

    GlProgram program;
    GLuint vao = 0;
    GLuint buffer = 0;
    GLuint white = 0;  // a 1x1 texture so solid quads need no texture switch
    std::unique_ptr<Font> regular;
    std::unique_ptr<Font> bold;
    std::string fontError;
    std::map<std::string, Sprite, std::less<>> sprites;
    std::map<std::string, bool, std::less<>> reportedMissing;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    int lastBatches = 0;
};

} // namespace af
