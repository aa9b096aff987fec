// Where the game looks for its data: the option, the environment, the installed copy beside the
// executable, and the source tree only for a binary still in its build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/app/AppPaths.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder with an installed game in prefix/, a build tree in build/ and sources in src/.
struct Layout {
    af::test::ScratchFolder dir;
    fs::path root = fs::canonical(dir.Path());
    fs::path installedExe = root / "prefix/games/armorfall";
    fs::path installedData = root / "prefix/share/games/armorfall/assets";
    fs::path buildFolder = root / "build";
    fs::path buildExe = root / "build/bin/armorfall";
    fs::path sources = root / "src/assets";
    const fs::path relative = "../share/games/armorfall/assets";

    Layout() {
        fs::create_directories(installedExe.parent_path());
        fs::create_directories(buildExe.parent_path());
        fs::create_directories(sources);
    }
    fs::path Find(const fs::path& exe, const std::string& option = "", const char* env = nullptr) const {
        return app::FindAssetFolder(option, env, exe, relative, buildFolder, sources);
    }
};

} // namespace

TEST(AssetFolder, TheOptionWinsThenTheEnvironment) {
    Layout l;
    fs::create_directories(l.installedData);
    EXPECT_EQ(l.Find(l.installedExe, "/opt/data", "/env/data"), fs::path("/opt/data"));
    EXPECT_EQ(l.Find(l.installedExe, "", "/env/data"), fs::path("/env/data"));
    EXPECT_EQ(l.Find(l.installedExe, "", ""), l.installedData) << "an empty variable is no setting";
}

TEST(AssetFolder, AnInstalledGameReadsTheDataBesideItAndNeverTheSources) {
    Layout l;
    EXPECT_EQ(l.Find(l.installedExe), l.installedData)
        << "without its data it names where the data belongs, though the sources exist";
    fs::create_directories(l.installedData);
    EXPECT_EQ(l.Find(l.installedExe), l.installedData);
    fs::path moved = l.root / "elsewhere/usr/games/armorfall";
    fs::create_directories(l.root / "elsewhere/usr/share/games/armorfall/assets");
    EXPECT_EQ(l.Find(moved), l.root / "elsewhere/usr/share/games/armorfall/assets") << "the tree moves as a whole";
}

TEST(AssetFolder, ABinaryInItsBuildFolderReadsTheSources) {
    Layout l;
    EXPECT_EQ(l.Find(l.buildExe), l.sources);
    EXPECT_EQ(l.Find(l.root / "build/tests/app_tests"), l.sources);
    // A folder whose name only starts like the build folder's is not inside it.
    fs::path beside = l.root / "build2/bin/armorfall";
    EXPECT_EQ(l.Find(beside), (beside.parent_path() / l.relative).lexically_normal());
    fs::remove_all(l.sources);
    EXPECT_EQ(l.Find(l.buildExe), (l.buildExe.parent_path() / l.relative).lexically_normal())
        << "no sources any more: the installed place is named";
}

TEST(AssetFolder, TheRealLookupFindsTheSourcesForThisTestBinary) {
    EXPECT_EQ(fs::weakly_canonical(app::AssetFolder("")), fs::weakly_canonical(ARMORFALL_TEST_ASSETS));
    EXPECT_EQ(app::AssetFolder("/given"), fs::path("/given"));
}
