#pragma once
// Picture files made in memory for the download tests: PNG and JPEG encodings of small RGBA
// pictures, and the broken files a hostile server could send.
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace af::test {

inline void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A w x h picture whose pixel (x, y) is (x * 40, y * 40, 200, 255).
inline std::vector<std::uint8_t> Gradient(int w, int h) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {std::uint8_t(x * 40), std::uint8_t(y * 40), 200, 255});
    return rgba;
}

inline std::string PngFile(int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    stbi_write_png_to_func(AppendBytes, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

inline std::string JpegFile(int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    stbi_write_jpg_to_func(AppendBytes, &out, w, h, 4, rgba.data(), 90);
    return out;
}

// A PNG signature and header that claim a picture of w x h pixels, with no pixel data.
inline std::string PngHeaderClaiming(std::uint32_t w, std::uint32_t h) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    be32(13);
    out += "IHDR";
    be32(w);
    be32(h);
    out += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);  // checksum, unchecked by the header read
    return out;
}

} // namespace af::test
