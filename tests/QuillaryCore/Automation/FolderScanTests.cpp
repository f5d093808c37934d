#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Automation/FolderScan.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::FolderScan;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<fs::path>& files, const fs::path& root) {
    std::vector<std::string> result;
    for (const fs::path& file : files) result.push_back(file.lexically_relative(root).string());
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace

TEST(FolderScan, ListsVisibleMediaFilesAtAnyDepth) {
    testsupport::TempDir dir;
    for (const char* name : {"talk.MP3", "clip.mkv", "sub/deeper/song.flac", "notes.txt", "sound.mp3x", "README",
                             ".hidden.mp3", ".cache/inside.mp3", "folder.mp3/inner.wav"}) {
        testsupport::writeFile(dir / name, "x");
    }
    EXPECT_EQ(names(FolderScan::newMediaFiles(dir.path(), {}), dir.path()),
              (std::vector<std::string>{"clip.mkv", "folder.mp3/inner.wav", "sub/deeper/song.flac", "talk.MP3"}));
    EXPECT_TRUE(FolderScan::newMediaFiles(dir / "missing", {}).empty());
}

TEST(FolderScan, LeavesOutKnownFilesByAnyOfTheirPaths) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "real/a.mp3", "a");
    testsupport::writeFile(dir / "real/b.mp3", "b");
    testsupport::writeFile(dir / "real/c.mp3", "c");
    fs::create_directory_symlink(dir / "real", dir / "link");
    const fs::path resolvedA = fs::canonical(dir / "real/a.mp3");

    const std::set<std::string> known = {resolvedA.string(), (dir / "link/b.mp3").string()};
    const std::vector<fs::path> files = FolderScan::newMediaFiles(dir / "link", known);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], dir / "link/c.mp3");
}

TEST(FolderScan, IsIngestableNeedsTheDotInTheSet) {
    EXPECT_TRUE(FolderScan::isIngestable("/m/a.WAV", {".wav"}));
    EXPECT_FALSE(FolderScan::isIngestable("/m/a.wav", {"wav"}));
    EXPECT_FALSE(FolderScan::isIngestable("/m/wav", {".wav", "."}));
    EXPECT_FALSE(FolderScan::isIngestable("/m/a.", {".", "."}));
}

TEST(FolderScan, StabilityNeedsTwoEqualSnapshots) {
    using Snapshot = FolderScan::FileStabilitySnapshot;
    const fs::file_time_type date = fs::file_time_type::clock::now();
    EXPECT_FALSE(FolderScan::isStable(Snapshot{5, date}, std::nullopt));
    EXPECT_FALSE(FolderScan::isStable(std::nullopt, std::nullopt));
    EXPECT_TRUE(FolderScan::isStable(Snapshot{5, std::nullopt}, Snapshot{5, std::nullopt}));
    EXPECT_FALSE(FolderScan::isStable(Snapshot{5, date}, Snapshot{5, std::nullopt}));
    EXPECT_FALSE(FolderScan::isStable(Snapshot{5, date + std::chrono::seconds(1)}, Snapshot{5, date}));
    EXPECT_FALSE(FolderScan::isStable(Snapshot{6, date}, Snapshot{5, date}));
}

TEST(FolderScan, AFileStillBeingWrittenIsNotStableUntilItStops) {
    testsupport::TempDir dir;
    const fs::path file = dir / "incoming.mp3";
    EXPECT_EQ(FolderScan::FileStabilitySnapshot::current(file), std::nullopt);

    testsupport::writeFile(file, "part");
    const auto first = FolderScan::FileStabilitySnapshot::current(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 4);
    testsupport::writeFile(file, "part and more");
    const auto second = FolderScan::FileStabilitySnapshot::current(file);
    EXPECT_FALSE(FolderScan::isStable(second, first));
    EXPECT_TRUE(FolderScan::isStable(FolderScan::FileStabilitySnapshot::current(file), second));
}
