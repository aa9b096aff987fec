#pragma once
// The synthesised clips kept on disk, so a start reads 1.3 MB instead of making seven seconds of
// sound again. One file per seed in the folder given (the game's data folder's soundcache),
// named by a key made of the file format, SynthClips::Version, the seed and the sample rate, so a
// change to any of them is a new file. The file carries a checksum; a file that is short, too
// big, of another layout or damaged is ignored (with a warning) and written anew. A folder that
// cannot be written only costs the synthesis. The game calls it once per start.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "SynthClips.h"

namespace af {

struct ClipCacheReport {
    bool fromCache = false;
    std::string note;  // why the cache was not used or not written; empty when all went well
};

// An empty folder synthesises without a cache.
std::shared_ptr<const SynthClips> LoadSynthClips(const std::filesystem::path& folder, std::uint32_t seed = 1,
                                                 ClipCacheReport* report = nullptr);

// The file LoadSynthClips uses for `seed` in `folder`.
std::filesystem::path ClipCacheFile(const std::filesystem::path& folder, std::uint32_t seed = 1);

} // namespace af
