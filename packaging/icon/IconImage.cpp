/*
 * Turns two raw frames into the bytes of a PNG through a chain of functions that share no state.
 * The cut-out, crop and resample steps work on premultiplied floats, so averaging a tank pixel
 * with a transparent one does not darken or tint the edge colour. Alpha is divided out only in the
 * conversion to bytes, which must come before encoding. Unusable sizes give an empty image or byte
 * vector, not an exception.
 */
#include "packaging/icon/IconImage.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace icon {

Image SeparateFromSky(const std::vector<std::uint8_t>& overBlack, const std::vector<std::uint8_t>& overWhite,
                      int width, int height, int tolerance) {
    Image out;
    const size_t pixels = static_cast<size_t>(width) * height;
    if (width <= 0 || height <= 0 || overBlack.size() != pixels * 4 || overWhite.size() != pixels * 4) return out;
    out.width = width;
    out.height = height;
    out.rgba.assign(pixels * 4, 0.0f);
    for (size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* b = &overBlack[i * 4];
        const std::uint8_t* w = &overWhite[i * 4];
        bool same = true;
        // Only the three colour channels are compared; the frames' own alpha is ignored.
        for (int c = 0; c < 3; ++c) same = same && std::abs(int(b[c]) - int(w[c])) <= tolerance;
        // The pixel keeps the zeros set above. One that is half tank and half sky differs by about
        // 128 between the frames and is dropped too, so the mask is hard-edged.
        if (!same) continue;
        // The mean of both frames, scaled to 0..1: 100 and 102 give 202 / 510, about 0.396. With
        // alpha 1 the colour is already premultiplied.
        for (int c = 0; c < 3; ++c) out.rgba[i * 4 + c] = (float(b[c]) + float(w[c])) / (2 * 255.0f);
        out.rgba[i * 4 + 3] = 1;
    }
    return out;
}

Box OpaqueBounds(const Image& image) {
    // The limits start inside out, so the first opaque pixel sets all four, and a right still at
    // -1 means that none was found.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y)[3] > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    // Both limits are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

Image CropSquare(const Image& image, const Box& box, float margin) {
    Image out;
    if (box.width <= 0 || box.height <= 0) return out;
    const int longer = std::max(box.width, box.height);
    // The margin is rounded up to whole pixels: a longer side of 90 with 0.03 gives 2.7, so 3 per
    // side and a square of 96.
    const int side = longer + 2 * static_cast<int>(std::ceil(static_cast<float>(longer) * margin));
    // Can be negative when the box is near the image's edge. For x 10 and width 90 it is 10 + 45 -
    // 48 = 7, which leaves 3 columns on either side.
    const int left = box.x + box.width / 2 - side / 2;
    const int top = box.y + box.height / 2 - side / 2;
    out.width = out.height = side;
    out.rgba.assign(static_cast<size_t>(side) * side * 4, 0.0f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
            std::copy_n(image.At(sx, sy), 4, out.At(x, y));
        }
    return out;
}

namespace {

// One axis of the area filter: the weights of the source cells covered by target cell i.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

// Target cell i covers i * scale to (i + 1) * scale in source cells, and each weight is the
// covered share, so a cell's weights add up to 1. From 5 to 2 the scale is 2.5: cell 0 takes cells
// 0, 1, 2 with 0.4, 0.4, 0.2, and cell 1 takes 2, 3, 4 with 0.2, 0.4, 0.4.
std::vector<Span> Spans(int from, int to) {
    std::vector<Span> spans(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        double start = i * scale, end = (i + 1) * scale;
        int first = static_cast<int>(std::floor(start));
        // Capped at `from` because rounding can push the last end slightly past it, and the
        // ceiling would then name a cell outside the image.
        int last = std::min(static_cast<int>(std::ceil(end)), from) - 1;
        Span& s = spans[static_cast<size_t>(i)];
        s.first = first;
        for (int k = first; k <= last; ++k) {
            double covered = std::min<double>(end, k + 1) - std::max<double>(start, k);
            s.weights.push_back(static_cast<float>(covered / scale));
        }
    }
    return spans;
}

} // namespace

Image Resample(const Image& image, int size) {
    Image out;
    if (image.width <= 0 || image.height <= 0 || size <= 0) return out;
    // The filter is separable: a pixel's weight is its column weight times its row weight, so one
    // pass per axis gives the area mean with far fewer reads. Each axis is scaled on its own, so a
    // source that is not square would be stretched.
    const auto columns = Spans(image.width, size);
    const auto rows = Spans(image.height, size);
    Image across;  // size wide, the source's height
    across.width = size;
    across.height = image.height;
    across.rgba.assign(static_cast<size_t>(size) * image.height * 4, 0.0f);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < size; ++x) {
            const Span& s = columns[static_cast<size_t>(x)];
            float* d = across.At(x, y);
            for (size_t k = 0; k < s.weights.size(); ++k) {
                const float* p = image.At(s.first + static_cast<int>(k), y);
                // Alpha is averaged with the same weights as colour, which keeps the result
                // premultiplied.
                for (int c = 0; c < 4; ++c) d[c] += p[c] * s.weights[k];
            }
        }
    out.width = out.height = size;
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 0.0f);
    for (int y = 0; y < size; ++y) {
        const Span& s = rows[static_cast<size_t>(y)];
        for (int x = 0; x < size; ++x) {
            float* d = out.At(x, y);
            for (size_t k = 0; k < s.weights.size(); ++k) {
                const float* p = across.At(x, s.first + static_cast<int>(k));
                for (int c = 0; c < 4; ++c) d[c] += p[c] * s.weights[k];
            }
        }
    }
    return out;
}

float Coverage(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return 0;
    double sum = 0;
    // Starts at the first alpha and steps over whole pixels.
    for (size_t i = 3; i < image.rgba.size(); i += 4) sum += image.rgba[i];
    return static_cast<float>(sum / (static_cast<double>(image.width) * image.height));
}

std::vector<std::uint8_t> ToStraightRgba8(const Image& image) {
    std::vector<std::uint8_t> out(image.rgba.size());
    // The clamp keeps small float overshoots within a byte's range.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        float a = image.rgba[i + 3];
        // Undoes the premultiplication: 0.3 at alpha 0.5 becomes 0.6, stored as 153. Zero alpha is
        // handled apart to avoid dividing by it.
        for (int c = 0; c < 3; ++c) out[i + c] = a > 0 ? byte(image.rgba[i + c] / a) : 0;
        out[i + 3] = byte(a);
    }
    return out;
}

namespace {

// Highest byte first, as PNG requires: 1536 becomes 0, 0, 6, 0.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data but not the length, so
// typeAt marks where it begins. An empty chunk still gets a checksum over its four type bytes.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return {};
    // Each row starts with its filter byte; 0 keeps the row as it is.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<long>(y * row), rgba.begin() + static_cast<long>((y + 1) * row));
    }
    // The worst-case size, so the buffer is large enough for any input. compress2 overwrites it
    // with the real size, to which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, no filter set, no interlace
    // PNG demands this order: the header first, the end marker last.
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace icon
