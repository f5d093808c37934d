#include "QuillaryCore/Foundation/Paths.hpp"

#include <gtest/gtest.h>

#include "Platform/XDG/XDGPaths.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
namespace fs = std::filesystem;

TEST(Paths, FileLocationsCreateTheDataFolderButNotTheFile) {
    fs::remove_all(Paths::userDataDirWithoutCreating());
    fs::path settings = Paths::settingsURL();
    EXPECT_EQ(settings, platform::xdg::dataHome() / "Quillary/settings.yaml");
    EXPECT_TRUE(fs::is_directory(settings.parent_path()));
    EXPECT_FALSE(fs::exists(settings));
}

TEST(Paths, WithoutCreatingLeavesTheFolderAbsent) {
    fs::remove_all(Paths::userDataDirWithoutCreating());
    EXPECT_EQ(Paths::userDataDirWithoutCreating(), platform::xdg::dataHome() / "Quillary");
    EXPECT_FALSE(fs::exists(Paths::userDataDirWithoutCreating()));
    EXPECT_EQ(Paths::legacyDataDir(), platform::xdg::dataHome() / "Palimer");
}

TEST(Paths, OverrideMovesEveryFileButNotTheRealOrLegacyFolder) {
    testsupport::TempDir scratch;
    fs::path folder = scratch / "override";
    Paths::setTestOverrideUserDataDir(folder);
    EXPECT_EQ(Paths::stateDatabaseURL(), folder / "state.sqlite");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Paths::userDataDirWithoutCreating(), platform::xdg::dataHome() / "Quillary");
    Paths::setTestOverrideUserDataDir(std::nullopt);
}

TEST(Paths, AFileInTheWayIsNoError) {
    testsupport::TempDir scratch;
    testsupport::writeFile(scratch / "blocked", "x");
    Paths::setTestOverrideUserDataDir(scratch / "blocked");
    EXPECT_EQ(Paths::watchlistURL(), scratch / "blocked/watchlist.yaml");
    Paths::setTestOverrideUserDataDir(std::nullopt);
}
