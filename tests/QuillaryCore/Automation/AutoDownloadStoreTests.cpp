#include "QuillaryCore/Automation/AutoDownloadStore.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace quillary {
namespace {

TEST(AutoDownloadStoreTest, SwitchesAreKeyedByTheSlugVerbatim) {
    testsupport::TempDir folder;
    const AutoDownloadStore store(folder / "defaults.json");
    EXPECT_FALSE(store.isEnabled("show"));
    store.setEnabled(true, "show");
    EXPECT_TRUE(store.isEnabled("show"));
    EXPECT_FALSE(store.isEnabled("Show"));
    store.setEnabled(false, "show");
    EXPECT_FALSE(store.isEnabled("show"));
    platform::userdefaults::UserDefaults defaults(folder / "defaults.json");
    EXPECT_EQ(defaults.boolValue("autoDownload-show"), false);  // still stored
}

TEST(AutoDownloadStoreTest, EnabledSlugsKeepOrderAndRepeats) {
    testsupport::TempDir folder;
    const AutoDownloadStore store(folder / "defaults.json");
    EXPECT_TRUE(store.enabledSlugs({}).empty());
    store.setEnabled(true, "b");
    EXPECT_EQ(store.enabledSlugs({"b", "a", "b"}), (std::vector<std::string>{"b", "b"}));
    store.setEnabled(true, "a");
    EXPECT_EQ(store.enabledSlugs({"b", "a", "c"}), (std::vector<std::string>{"b", "a"}));
}

TEST(AutoDownloadStoreTest, IngestStatusFollowsTheSwitch) {
    EXPECT_EQ(AutoDownloadStore::ingestStatus(true), EpisodeStatus::pending);
    EXPECT_EQ(AutoDownloadStore::ingestStatus(false), EpisodeStatus::deferred);
}

}  // namespace
}  // namespace quillary
