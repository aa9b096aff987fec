#include "AppPaths.h"

#include <cstdlib>
#include <system_error>

#include "platform/engine/App.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// True when `path` lies inside `folder` (both absolute and free of symbolic links).
bool Inside(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing "" of "/a/b/"
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

bool IsFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

} // namespace

fs::path FindAssetFolder(const std::string& fromOption, const char* fromEnvironment, const fs::path& executable,
                         const fs::path& installedRelative, const fs::path& buildFolder, const fs::path& sourceAssets) {
    if (!fromOption.empty()) return fromOption;
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    if (executable.empty()) return sourceAssets;  // no /proc: the old guess is the best there is
    const fs::path installed = (executable.parent_path() / installedRelative).lexically_normal();
    if (IsFolder(installed)) return installed;
    // Only a binary that still sits in its build tree reads the sources' data: an installed copy
    // must never depend on where it was compiled.
    std::error_code ignored;
    if (Inside(executable, fs::weakly_canonical(buildFolder, ignored)) && IsFolder(sourceAssets)) return sourceAssets;
    return installed;
}

fs::path AssetFolder(const std::string& fromOption) {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return FindAssetFolder(fromOption, std::getenv("ARMORFALL_ASSETS"), error ? fs::path() : executable,
                           ARMORFALL_INSTALLED_ASSETS, ARMORFALL_BUILD_DIR, ARMORFALL_ASSET_DIR);
}

fs::path DataFolder(const std::string& fromOption) {
    if (!fromOption.empty()) return fromOption;
    return af::App::DefaultDataFolder();
}

} // namespace app
