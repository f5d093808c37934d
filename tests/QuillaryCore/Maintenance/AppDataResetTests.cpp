#include "QuillaryCore/Maintenance/AppDataReset.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QuillaryCore/Maintenance/DiskWarning.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Makes a folder's entries undeletable, even for root where the file system
// allows the immutable flag; false when it cannot.
bool setLocked(const fs::path& folder, bool locked) {
    if (geteuid() != 0) return chmod(folder.c_str(), locked ? 0500 : 0700) == 0;
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

std::vector<std::string> cleared;
void recordClear(const std::string& service) { cleared.push_back(service); }

}  // namespace

TEST(AppDataReset, RemovesWhatItReportsAndKeepsTheRest) {
    TempDir dir;
    const fs::path data = dir / "Quillary";
    for (const char* name : {"state.sqlite", "state.sqlite-wal", "notifications.sqlite", "settings.yaml",
                             "watchlist.yaml", "watchlist.pre-shrink-1700000000.bak", "media/a.mp3", "trash/x/y.md",
                             "watchlist.yaml.lock", "watchlist.unreadable-1700000001.bak",
                             "settings.unreadable-1700000002.bak", "settings.unreadable-1.bak.keep",
                             "library_collections.json", "youtube_explorer_history.json", "watchlist.yaml.keep"}) {
        writeFile(data / name, "x");
    }
    const fs::path log = dir / "logs/quillary.log";
    writeFile(log, "line\n");
    writeFile(dir / "logs/quillary.log.1", "older\n");

    cleared.clear();
    auto report = AppDataReset::wipeEverything(data, log, {"com.quillary.instagram", "com.quillary.webhooks"},
                                               recordClear);
    EXPECT_EQ(report.filesRemoved, 13);
    EXPECT_EQ(report.keychainServicesCleared, 2);
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(cleared, (std::vector<std::string>{"com.quillary.instagram", "com.quillary.webhooks"}));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(data)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"library_collections.json", "settings.unreadable-1.bak.keep",
                                              "watchlist.yaml.keep", "youtube_explorer_history.json"}));
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(dir / "logs/quillary.log.1"));
}

TEST(AppDataReset, EmptyFolderReportsNothingRemoved) {
    TempDir dir;
    auto report = AppDataReset::wipeEverything(dir.path(), dir / "no.log", {"a", "b", "c"}, recordClear);
    EXPECT_EQ(report, (AppDataResetReport{0, 3, {}}));
}

TEST(AppDataReset, AFailureIsReportedAndTheRestStillGoes) {
    TempDir dir;
    const fs::path data = dir / "data";
    writeFile(data / "media/locked/a.mp3", "x");
    writeFile(data / "settings.yaml", "x");
    if (!setLocked(data / "media/locked", true)) GTEST_SKIP() << "cannot make a folder undeletable here";
    auto report = AppDataReset::wipeEverything(data, dir / "no.log", {}, recordClear);
    setLocked(data / "media/locked", false);
    EXPECT_EQ(report.filesRemoved, 1);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].rfind("Failed to remove media: ", 0), 0u);
}

TEST(AppDataReset, DefaultKeychainClearWithoutAKeyringOnlyLogs) {
    EXPECT_NO_THROW(AppDataReset::defaultKeychainClear("com.quillary.test"));
}

TEST(DiskWarning, LevelsShortfallAndSufficiency) {
    using DiskWarning::Level;
    EXPECT_EQ(DiskWarning::level(4'000'000'000, 10, 5), Level::modal);
    EXPECT_EQ(DiskWarning::level(7'000'000'000, 10, 5), Level::hud);
    EXPECT_EQ(DiskWarning::level(10'000'000'000, 10, 5), Level::none);
    EXPECT_EQ(DiskWarning::level(1, 10, 0), Level::hud);
    EXPECT_EQ(DiskWarning::level(1, 0, 0), Level::none);
    EXPECT_EQ(DiskWarning::level(6'000'000'000, 5, 10), Level::modal);
    EXPECT_EQ(DiskWarning::bytesShort(12'000'000'000, 10), 0);
    EXPECT_EQ(DiskWarning::bytesShort(8'000'000'000, 10), 2'000'000'000);
    EXPECT_TRUE(DiskWarning::isEnough(0, 12'000'000'000, 10));
    EXPECT_TRUE(DiskWarning::isEnough(2'000'000'000, 8'000'000'000, 10));
    EXPECT_FALSE(DiskWarning::isEnough(1'999'999'999, 8'000'000'000, 10));
    EXPECT_EQ(DiskWarning::levelFromRawValue("hud"), Level::hud);
    EXPECT_FALSE(DiskWarning::levelFromRawValue("HUD"));
}
