#pragma once
// Which build and which game data a run uses, for files that must be read by the same ones: a
// replay plays back exactly only in the build that recorded it, on the same data.
#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

// A hash of the sources, the build scripts and the compiler's flags, made at build time.
std::string BuildId();
// A hash of the authored data a battle reads (catalogue, ammunition, tank and map files) in
// `assetFolder`, by name and content; 0 when none of it can be read.
std::uint64_t GameDataId(const std::filesystem::path& assetFolder);

} // namespace app
