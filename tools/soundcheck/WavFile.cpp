/*
 * Writes the 44-byte RIFF header and then the samples, byte by byte in little-endian order, so the
 * result does not depend on the host's byte order.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace af::soundcheck {
namespace {

// Low byte first: 0x1234 is written as 34 12.
void Put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

} // namespace

bool WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, int channels, int sampleRate,
              std::string* error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot create " + file.string();
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // Counts what follows this field: 36 more header bytes plus the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // integer PCM
    Put16(out, static_cast<std::uint16_t>(channels));
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    Put32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (float v : samples) {
        // NaN and both infinities become silence; only finite values are clamped. Scaling by 32767
        // keeps 1.0 within 16 bits, and -1.0 gives -32767.
        const float clipped = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767.0f))));
    }
    // Flushed before the check so that a late write error, such as a full disk, is still seen.
    out.flush();
    if (!out) {
        *error = "could not write all of " + file.string();
        return false;
    }
    return true;
}

} // namespace af::soundcheck
