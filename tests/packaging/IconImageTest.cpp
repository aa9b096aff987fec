/*
 * Checks the steps that turn two pictures of one scene, over a black and a white sky, into an
 * icon: separate the subject, find its bounds, crop a square, shrink it and encode a PNG. Between
 * the steps an image holds four floats per pixel with colour premultiplied by alpha; the
 * conversion to bytes divides the alpha out again. The pictures are tiny and built by hand, so
 * each expected pixel can be worked out on paper. Unusable input gives an image of width 0 or an
 * empty byte list.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "packaging/icon/IconImage.h"

namespace {

// Zero in all four channels is the one valid transparent pixel when colour is premultiplied. The
// cast comes first so that the whole product is computed as size_t.
icon::Image Blank(int w, int h) {
    icon::Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<size_t>(w) * h * 4, 0.0f);
    return image;
}

// With alpha 1 the premultiplied and straight colours are equal, so the values can be written as
// they are.
void Opaque(icon::Image& image, int x, int y, float r, float g, float b) {
    float* p = image.At(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 1;
}

// PNG stores its integers with the highest byte first. Each byte is widened before the shift,
// since a plain byte would become a signed int and 24 places could reach its sign bit.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

} // namespace

TEST(IconImage, WhatBothSkiesAgreeOnIsTheTankTheRestIsTransparent) {
    // Four pixels: the tank; sky; the tank within the tolerance; a difference just past it.
    std::vector<std::uint8_t> black = {80, 90, 60, 255, 0, 0, 0, 255, 100, 100, 100, 255, 10, 10, 10, 255};
    // With a tolerance of 2, the third pixel differs by 2, 0 and 2 and is kept. The fourth differs
    // by 3 in green alone, and one channel is enough to make it sky.
    std::vector<std::uint8_t> white = {80, 90, 60, 255, 255, 255, 255, 255, 102, 100, 98, 255, 10, 13, 10, 255};
    icon::Image image = icon::SeparateFromSky(black, white, 4, 1, 2);
    ASSERT_EQ(image.width, 4);
    const float* tank = image.At(0, 0);
    EXPECT_FLOAT_EQ(tank[0], 80 / 255.0f);
    EXPECT_FLOAT_EQ(tank[1], 90 / 255.0f);
    EXPECT_FLOAT_EQ(tank[3], 1);
    EXPECT_FLOAT_EQ(image.At(1, 0)[3], 0);
    EXPECT_FLOAT_EQ(image.At(1, 0)[0], 0) << "premultiplied: a transparent pixel has no colour";
    EXPECT_FLOAT_EQ(image.At(2, 0)[3], 1);
    // The kept colour is the mean of the two pictures, (100 + 102) / 2.
    EXPECT_FLOAT_EQ(image.At(2, 0)[0], 101 / 255.0f);
    EXPECT_FLOAT_EQ(image.At(3, 0)[3], 0);
    EXPECT_EQ(icon::SeparateFromSky(black, white, 3, 1, 2).width, 0) << "sizes that do not match";
}

TEST(IconImage, TheCropIsASquareAroundTheTankWithItsMargin) {
    icon::Image image = Blank(10, 6);
    for (int x = 2; x <= 5; ++x)
        for (int y = 1; y <= 2; ++y) Opaque(image, x, y, 1, 0, 0);
    icon::Box box = icon::OpaqueBounds(image);
    EXPECT_EQ(box.x, 2);
    EXPECT_EQ(box.y, 1);
    EXPECT_EQ(box.width, 4);
    EXPECT_EQ(box.height, 2);
    // The margin is a share of the longer side: 0.25 × 4 = 1 pixel. The block's centre is (4, 2),
    // so the square spans columns 1 to 6 and rows -1 to 4, and the row outside the image must come
    // out transparent.
    icon::Image square = icon::CropSquare(image, box, 0.25f);
    ASSERT_EQ(square.width, 6);  // 4 + 1 on each side
    ASSERT_EQ(square.height, 6);
    // Centred: columns 1..4 and rows 2..3 hold the block; the square reaches above the image.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_FLOAT_EQ(square.At(x, y)[3], (x >= 1 && x <= 4 && y >= 2 && y <= 3) ? 1.0f : 0.0f) << x << "," << y;
    EXPECT_EQ(icon::OpaqueBounds(Blank(3, 3)).width, 0);
    EXPECT_EQ(icon::CropSquare(image, {}, 0.1f).width, 0);
}

TEST(IconImage, ShrinkingAveragesTheAreaEachPixelCovers) {
    icon::Image checker = Blank(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x + y) % 2 == 0) Opaque(checker, x, y, 1, 1, 1);
    icon::Image half = icon::Resample(checker, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_FLOAT_EQ(half.At(x, y)[3], 0.5f);
            EXPECT_FLOAT_EQ(half.At(x, y)[0], 0.5f);
        }
    // Coverage is the mean alpha. A count of pixels that are not fully transparent would give 1
    // here.
    EXPECT_FLOAT_EQ(icon::Coverage(half), 0.5f);

    // 3 to 2: each target pixel covers 1.5 x 1.5 source pixels, a quarter of the centre one.
    icon::Image dot = Blank(3, 3);
    Opaque(dot, 1, 1, 1, 0, 0);
    icon::Image two = icon::Resample(dot, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(two.At(x, y)[3], 0.25f / 2.25f, 1e-6f);
    EXPECT_NEAR(icon::Coverage(two), 1 / 9.0f, 1e-6f) << "the area filter keeps the share the picture covers";
}

TEST(IconImage, PngHoldsTheStraightAlphaPixelsRowByRow) {
    icon::Image image = Blank(2, 2);
    image.At(0, 0)[0] = 0.25f;  // premultiplied: red 0.5 at half alpha
    image.At(0, 0)[3] = 0.5f;
    Opaque(image, 1, 1, 0, 0, 1);
    std::vector<std::uint8_t> rgba = icon::ToStraightRgba8(image);
    // Red is 0.25 / 0.5 = 0.5, and 127.5 rounds up to 128. Pixels with zero alpha stay zero
    // instead of being divided by it.
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{128, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));

    std::vector<std::uint8_t> png = icon::EncodePng(rgba, 2, 2);
    // The signature takes 8 bytes, the header chunk 4 + 4 + 13 + 4 = 25, and the other two chunks
    // at least 12 each for length, type and checksum.
    ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    EXPECT_EQ(BigEndian(png, 8), 13u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 2u);
    EXPECT_EQ(BigEndian(png, 20), 2u);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, but not its
    // length, and it follows them at offset 29.
    EXPECT_EQ(BigEndian(png, 29), crc32(0, png.data() + 12, 17)) << "the header's checksum";
    const size_t idat = 33;
    const std::uint32_t length = BigEndian(png, idat);
    EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    std::vector<std::uint8_t> rows(2 * (1 + 8));
    uLongf size = rows.size();
    // The rows are compared after unpacking because the compressed bytes may differ between zlib
    // builds and levels. On entry size is the buffer's capacity, on return the bytes written.
    ASSERT_EQ(uncompress(rows.data(), &size, png.data() + idat + 8, length), Z_OK);
    ASSERT_EQ(size, rows.size());
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 128, 0, 0, 128, 0, 0, 0, 0,  // filter byte, two pixels
                                                0, 0, 0, 0, 0, 0, 0, 255, 255}));
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    EXPECT_TRUE(icon::EncodePng(rgba, 3, 2).empty()) << "pixels that do not fill the size";
}
