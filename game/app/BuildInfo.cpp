/*
 * Folds the data files' relative names and bytes into one 64-bit hash, in sorted path order, and
 * hands out the build id macro.
 */
#include "BuildInfo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "BuildId.h"

namespace app {
namespace {

void Mix(std::uint64_t& h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    h ^= 0xFF;  // a separator, so "ab"+"c" and "a"+"bc" differ
    h *= 0x100000001B3ull;
}

} // namespace

std::string BuildId() { return ARMORFALL_BUILD_ID; }

std::uint64_t GameDataId(const std::filesystem::path& assetFolder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* name : {"catalogue.json", "ammo.json"}) files.push_back(assetFolder / name);
    for (const char* folder : {"tanks", "maps"}) {
        // With the error code, a folder that cannot be opened adds no files instead of throwing.
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(assetFolder / folder, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
    }
    // Directory iteration has no set order; sorting makes the same files hash alike on each run.
    std::sort(files.begin(), files.end());
    std::uint64_t h = 0xCBF29CE484222325ull;
    bool any = false;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) continue;
        any = true;
        // The path goes in relative to the asset folder, so moving that folder keeps the id.
        Mix(h, fs::relative(f, assetFolder).generic_string());
        Mix(h, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    return any ? h : 0;
}

} // namespace app
