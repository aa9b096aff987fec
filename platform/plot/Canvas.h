#pragma once
// An RGBA picture to draw plots on: filled rectangles, lines, dots and anti-aliased text in a
// TrueType face (DejaVu Sans from fonts-dejavu-core), written out as PNG. Used by the charts
// below and by nothing that needs a window.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace af::plot {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A TrueType face read once; throws std::runtime_error naming the file when it cannot be read.
class Face {
public:
    static std::shared_ptr<const Face> Load(const std::filesystem::path& file);
    // DejaVu Sans from the usual Debian place.
    static std::shared_ptr<const Face> Default();
    ~Face();

    // Width in pixels of `text` at `pixels` high.
    float Width(const std::string& text, float pixels) const;

    struct Impl;
    std::unique_ptr<Impl> impl;

private:
    Face();
};

enum class Align { Left, Centre, Right };

class Canvas {
public:
    Canvas(int width, int height, Colour background = {255, 255, 255, 255});
    int Width() const { return width; }
    int Height() const { return height; }

    void Fill(int x, int y, int w, int h, Colour c);
    void Line(float x0, float y0, float x1, float y1, Colour c, float thickness = 1);
    void Dot(float x, float y, float radius, Colour c);
    // `y` is the baseline; vertical text reads upwards with its baseline at `x`.
    void Text(const Face& face, const std::string& text, float x, float y, float pixels, Colour c,
              Align align = Align::Left, bool vertical = false);

    // Throws std::runtime_error when the file cannot be written.
    void WritePng(const std::filesystem::path& file) const;
    const std::vector<std::uint8_t>& Pixels() const { return pixels; }

private:
    void Blend(int x, int y, Colour c, float coverage);

    int width, height;
    std::vector<std::uint8_t> pixels;
};

} // namespace af::plot
