#pragma once
// Turns downloaded bytes into RGBA pixels: PNG and JPEG only, checked before decoding. The size
// the file declares is read first, so a picture that claims to be larger than the limit is
// refused without allocating its pixels; anything that does not decode cleanly is refused with
// the reason. Called on the web client's worker thread; safe on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace af {

struct WebPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

// Null, with the reason in `error`, for anything but a PNG or JPEG of at most `maxSide`
// pixels either way that decodes.
std::optional<WebPicture> DecodePicture(std::string_view bytes, int maxSide, std::string* error);

} // namespace af
