/*
 * Packs bytes into a zlib stream in one call and unpacks them in 64 KiB pieces, so the unpacked
 * size is checked while it grows. Unpacking succeeds only when zlib reports the stream's end and
 * no input is left over; the other outcomes return nothing and give a reason through `error`,
 * which may be null.
 */
#include "Deflate.h"

#include <zlib.h>

#include <limits>

namespace af {

std::string Deflate(std::span<const std::uint8_t> data) {
    // The worst-case size goes in, and compress2 overwrites `bound` with the real length, to which
    // the buffer is then cut.
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::string out(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, data.data(), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};  // only out of memory; the caller's file then fails to decode
    out.resize(bound);
    return out;
}

std::optional<std::string> Inflate(std::span<const std::uint8_t> stream, size_t maxSize, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    // zlib counts its input in a uInt, so the cast below would cut a longer size short.
    if (stream.size() > std::numeric_limits<uInt>::max()) return fail("the compressed data is too large");
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("cannot start inflating");
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    char chunk[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const size_t produced = sizeof chunk - z.avail_out;
        // Tested before the append, so `out` never outgrows the limit; exactly `maxSize` bytes
        // still pass.
        if (out.size() + produced > maxSize) {
            inflateEnd(&z);
            return fail("the data inflates past " + std::to_string(maxSize) + " bytes");
        }
        out.append(chunk, produced);
        if (status == Z_OK && produced == 0 && z.avail_in == 0) {
            status = Z_BUF_ERROR;  // the stream ends before its end marker
            break;
        }
    }
    const size_t leftOver = z.avail_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        return fail(status == Z_BUF_ERROR ? "the compressed data is cut short" : "the compressed data is damaged");
    if (leftOver != 0) return fail("stray bytes follow the compressed data");
    return out;
}

} // namespace af
