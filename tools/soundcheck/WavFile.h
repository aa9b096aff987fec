#pragma once
// 16-bit PCM WAV writing, enough for listening and for measuring with the usual audio tools.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace af::soundcheck {

// `samples` interleaved when `channels` is 2; values past −1..1 are clipped. False, with the
// reason in `error`, when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, int channels, int sampleRate,
              std::string* error);

} // namespace af::soundcheck
