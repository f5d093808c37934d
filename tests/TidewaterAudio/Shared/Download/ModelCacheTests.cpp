#include "TidewaterAudio/Shared/Download/ModelCache.hpp"

#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using tidewater::ModelCache;

TEST(ModelCache, MissingNamesInOrder) {
    const testsupport::TempDir folder;
    testsupport::writeFile(folder / "b.json", "{}");
    EXPECT_EQ(ModelCache::missingModels(folder.path(), {"c.mlmodelc", "b.json", "a.mlmodelc"}),
              (std::vector<std::string>{"a.mlmodelc", "c.mlmodelc"}));
    try {
        ModelCache::verifyModelsPresent(folder.path(), {"c.mlmodelc", "a.mlmodelc"});
        FAIL();
    } catch (const tidewater::DownloadError& error) {
        EXPECT_STREQ(error.what(), "Model file not found: a.mlmodelc");
    }
    EXPECT_THROW(ModelCache::missingModels(folder.path(), {"../a.mlmodelc"}), tidewater::DownloadError);
}

TEST(ModelCache, BundleLayout) {
    const testsupport::TempDir folder;
    testsupport::writeFile(folder / "file.mlmodelc", "x");
    testsupport::writeFile(folder / "empty.mlmodelc/model.mil", "x");
    const struct {
        std::string name;
        int code;
        std::string text;
    } cases[] = {{"gone.mlmodelc", 4, "Model file not found: gone.mlmodelc"},
                 {"file.mlmodelc", 259, "Model path is not a directory: file.mlmodelc"},
                 {"empty.mlmodelc", 259, "Missing coremldata.bin in model: empty.mlmodelc"}};
    for (const auto& c : cases) {
        try {
            ModelCache::validateCompiledModelLayout(folder / c.name, c.name);
            FAIL() << c.name;
        } catch (const ModelCache::LayoutError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.what(), c.text);
        }
    }
}

TEST(ModelCache, RobustCreationReplacesBlockingFilesOnlyInsideTheCache) {
    const testsupport::TempDir root;
    const fs::path cache = root / "Models";
    testsupport::writeFile(cache / "repo/a", "blocking file");
    ModelCache::createDirectoryRobustly(cache / "repo/a/b/c", cache);
    EXPECT_TRUE(fs::is_directory(cache / "repo/a/b/c"));

    testsupport::writeFile(root / "outside", "keep me");
    EXPECT_THROW(ModelCache::createDirectoryRobustly(root / "outside/x", cache), platform::files::FileError);
    EXPECT_TRUE(fs::is_regular_file(root / "outside"));

    // A blocking file reached through a link lies outside the cache.
    testsupport::writeFile(root / "elsewhere/file", "keep me too");
    fs::create_directory_symlink(root / "elsewhere", cache / "link");
    EXPECT_THROW(ModelCache::createDirectoryRobustly(cache / "link/file/x", cache), platform::files::FileError);
    EXPECT_TRUE(fs::is_regular_file(root / "elsewhere/file"));
}

TEST(ModelCache, PurgeRemovesTheFolderAndIgnoresAMissingOne) {
    const testsupport::TempDir root;
    testsupport::writeFile(root / "repo/x.mlmodelc/coremldata.bin", "x");
    ModelCache::purgeCorruptedCache(root / "repo");
    EXPECT_FALSE(fs::exists(root / "repo"));
    EXPECT_NO_THROW(ModelCache::purgeCorruptedCache(root / "repo"));
}

}  // namespace
