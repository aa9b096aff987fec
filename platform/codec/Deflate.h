#pragma once
// Compression of files of our own (replays) with zlib's deflate, the one place that calls zlib.
// Inflating is bounded: a stream that would grow past `maxSize` bytes, or that is damaged, is
// refused with a reason instead of being trusted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace af {

// The zlib stream (with its Adler-32 check) of `data`.
std::string Deflate(std::span<const std::uint8_t> data);
// The bytes `stream` inflates to, or nothing and `*error` set when it is damaged, truncated,
// followed by stray bytes, or larger than `maxSize`.
std::optional<std::string> Inflate(std::span<const std::uint8_t> stream, size_t maxSize, std::string* error);

} // namespace af
