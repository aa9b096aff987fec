/*
 * Decodes in two passes over the same bytes: a header pass that yields the size to hold against
 * the limit, then the full pass, whose pixels are copied into the WebPicture.
 */
#include "platform/web/PictureDecode.h"

#include <stb_image.h>

#include <cstring>
#include <memory>

namespace af {
namespace {

bool IsPng(std::string_view b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

} // namespace

std::optional<WebPicture> DecodePicture(std::string_view bytes, int maxSide, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<WebPicture> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // stb_image reads more formats than these two; the signature tests keep the others from
    // reaching it.
    if (!IsPng(bytes) && !IsJpeg(bytes)) return fail("not a PNG or JPEG picture");
    // stb_image takes the length as an int, so a longer input would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail("picture file too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels))
        return fail(std::string("malformed picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return fail("picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is larger than " +
                    std::to_string(maxSide) + " either way");
    // The 4 asks for RGBA whatever the file holds; `channels` still receives the file's own count.
    // The unique_ptr frees the pixels on every way out, even if the copy throws.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &w, &h, &channels, 4),
                                                     stbi_image_free);
    if (!pixels) return fail(std::string("malformed picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return fail("picture size changed while decoding");
    WebPicture picture;
    picture.width = w;
    picture.height = h;
    // Widened before multiplying, so the product is not computed in int: 30000 x 30000 x 4 is
    // 3600000000, past its range.
    picture.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);
    return picture;
}

} // namespace af
