#pragma once
// File operations of the save: whole-file reads, crash-safe replacement, and setting a bad
// file aside. Kept apart from the save logic so the kill test can aim at exactly this.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace SaveFileIO {

class IOError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file; throws IOError when it cannot be opened or read, or is larger than `limit`
// (the oversized case reports the size instead of reading it).
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file, size_t limit);

// Writes `bytes` to a temporary file beside `file`, flushes it to the disk, then renames it
// over `file` and flushes the folder, so `file` is at every moment either the old or the new
// content. On failure the temporary file is removed, `file` is untouched and IOError is thrown.
void ReplaceAtomically(const std::filesystem::path& file, const std::string& bytes);

// Removes temporary files of ReplaceAtomically that a process killed mid-save left beside
// `file`. Those of processes still running are left alone. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames `file` to "<file>.bad-<UTC time stamp>" (a counter is added if that name is taken)
// and returns the new path; throws IOError when the rename fails.
std::filesystem::path MoveAside(const std::filesystem::path& file);

} // namespace SaveFileIO
