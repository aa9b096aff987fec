/*
 * Feeds DecodePicture with picture files built in memory and checks both ways it can end. PNG and
 * JPEG bytes must come out as a picture with its size and RGBA bytes. Bytes of another kind,
 * damaged files and pictures over the side limit must give an empty result, with the reason in the
 * error string.
 */
#include <gtest/gtest.h>

#include "../support/TestPictures.h"
#include "platform/web/PictureDecode.h"

namespace {

using af::DecodePicture;

TEST(PictureDecode, PngAndJpegDecodeToRgbaRowsFromTheTop) {
    const auto rgba = af::test::Gradient(4, 3);
    std::string error;
    auto png = DecodePicture(af::test::PngFile(4, 3, rgba), 2048, &error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width, 4);
    EXPECT_EQ(png->height, 3);
    EXPECT_EQ(png->rgba, rgba);  // lossless

    auto jpeg = DecodePicture(af::test::JpegFile(16, 8, af::test::Gradient(16, 8)), 2048, &error);
    ASSERT_TRUE(jpeg) << error;
    EXPECT_EQ(jpeg->width, 16);
    EXPECT_EQ(jpeg->height, 8);
    // JPEG is lossy, so the pixels are not compared: 16 * 8 * 4 = 512 bytes must come out, and
    // byte 3, the first pixel's alpha, must be opaque.
    EXPECT_EQ(jpeg->rgba.size(), 16u * 8 * 4);
    EXPECT_EQ(jpeg->rgba[3], 255);
}

TEST(PictureDecode, RefusesWhatIsNotASmallWellFormedPicture) {
    const std::string png = af::test::PngFile(4, 3, af::test::Gradient(4, 3));
    const std::string gif = "GIF89a\x01\x00\x01\x00";
    struct Case {
        const char* what;
        std::string bytes;
        int maxSide;
        const char* reason;
    };
    // Side 5000 is refused by the caller's limit, but 60000 already as malformed.
    const Case cases[] = {
        {"empty", "", 2048, "not a PNG or JPEG"},
        {"a text", "<html>not found</html>", 2048, "not a PNG or JPEG"},
        {"another format", gif, 2048, "not a PNG or JPEG"},
        {"a signature and garbage", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x7f'), 2048, "malformed"},
        {"cut in half", png.substr(0, png.size() / 2), 2048, "malformed"},
        {"claims to be huge", af::test::PngHeaderClaiming(5000, 5000), 2048, "5000x5000 pixels is larger than 2048"},
        {"claims more than a decoder takes", af::test::PngHeaderClaiming(60000, 60000), 2048, "malformed"},
        {"over a small limit", png, 3, "larger than 3"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodePicture(c.bytes, c.maxSide, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

} // namespace
