#pragma once
// Shared by the data tests: a scratch folder per case and the authored catalogue.
#include "tests/support/ScratchFolder.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/data/Catalogue.h"

namespace datatest {

// A folder of its own per test case, removed afterwards.
using Scratch = af::test::ScratchFolder;

inline std::filesystem::path CataloguePath() { return std::filesystem::path(ARMORFALL_TEST_ASSETS) / "catalogue.json"; }

inline PlayerData AuthoredRecord() { return Catalogue::Load(CataloguePath()); }

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace datatest
