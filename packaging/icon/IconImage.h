#pragma once
// The picture work behind the game's icon, free of any window: the tank is drawn twice by the
// renderer, once over a black sky and once over a white one; what both frames agree on is the
// tank, the rest becomes transparent. The large frame is then cropped to the tank and shrunk to
// each icon size with an area filter, which is what smooths its edges. Called by armorfall-icon
// (packaging/icon/main.cpp) and its tests.
#include <cstdint>
#include <string>
#include <vector>

namespace icon {

// Premultiplied RGBA in 0..1, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    float* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// From two RGBA8 frames of one scene that differ only in the sky's colour: a pixel whose
// channels all agree within `tolerance` (0..255) is opaque and keeps its colour, any other is
// sky and becomes transparent. Sizes must match and be width*height*4 bytes.
Image SeparateFromSky(const std::vector<std::uint8_t>& overBlack, const std::vector<std::uint8_t>& overWhite,
                      int width, int height, int tolerance);

struct Box {
    int x = 0, y = 0, width = 0, height = 0;  // width 0: nothing there
};
// The smallest box that holds every pixel with alpha above zero.
Box OpaqueBounds(const Image& image);
// A square around the box's centre, `margin` (a share of its longer side) larger on each side;
// what falls outside the image is transparent.
Image CropSquare(const Image& image, const Box& box, float margin);
// Shrinks (or grows) to size x size; each target pixel is the area-weighted mean of the
// source pixels it covers.
Image Resample(const Image& image, int size);
// Share of the pixels' alpha (0..1): how much of the square the picture fills.
float Coverage(const Image& image);

// Straight-alpha RGBA8 (what PNG stores) from premultiplied floats.
std::vector<std::uint8_t> ToStraightRgba8(const Image& image);
// A PNG file's bytes for straight-alpha RGBA8 pixels; empty if compression fails.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height);

} // namespace icon
