#include "AppPaths.h"

#include <cstdlib>

#include "platform/engine/App.h"

namespace app {

std::filesystem::path AssetFolder(const std::string& fromOption) {
    if (!fromOption.empty()) return fromOption;
    if (const char* env = std::getenv("ARMORFALL_ASSETS"); env && *env) return env;
    return ARMORFALL_ASSET_DIR;
}

std::filesystem::path DataFolder(const std::string& fromOption) {
    if (!fromOption.empty()) return fromOption;
    return af::App::DefaultDataFolder();
}

} // namespace app
