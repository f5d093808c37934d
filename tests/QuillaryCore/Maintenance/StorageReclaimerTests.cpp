#include "QuillaryCore/Maintenance/StorageReclaimer.hpp"


#include <gtest/gtest.h>

#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using statetest::logged;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNow = "2024-06-01T12:00:00+00:00";

class StorageReclaimerTest : public statetest::StateStoreTest {
protected:
    LibraryFileGuard guard() const { return LibraryFileGuard(mediaDir, trashDir, outputRoot); }
    StorageReclaimer reclaimer() const { return StorageReclaimer(store, trashDir, guard()); }

    void episodeWithMedia(const std::string& guid, const std::string& status, const fs::path& media,
                          const std::string& bytes) {
        Episode episode = makeEpisode(guid);
        episode.statusText = status;
        episode.mp3Path = media.string();
        store.episodes().upsert(episode);
        if (!bytes.empty()) writeFile(media, bytes);
    }

    const fs::path mediaDir = dir / "data/media";
    const fs::path trashDir = dir / "data/trash";
    const fs::path outputRoot = dir / "out";
};

TEST(ReclaimEstimate, EmptyByBytesOnly) {
    EXPECT_TRUE((ReclaimEstimate{0, 3, 0, 2}.isEmpty()));
    EXPECT_FALSE((ReclaimEstimate{1, 0, 0, 0}.isEmpty()));
    EXPECT_EQ((ReclaimEstimate{5, 1, 7, 1}.totalBytes()), 12);
}

TEST_F(StorageReclaimerTest, DeletesTranscribedMediaAndEmptiesTheTrash) {
    episodeWithMedia("done", "done", mediaDir / "show-a/done.mp3", "12345");
    episodeWithMedia("pending", "pending", mediaDir / "show-a/pending.mp3", "123");
    episodeWithMedia("vanished", "done", mediaDir / "show-a/vanished.mp3", "");
    TrashStore trash(store, trashDir, guard());
    writeFile(outputRoot / "show-a/t.md", "abcdefgh");
    Episode trashed = makeEpisode("t");
    store.episodes().upsert(trashed);
    trash.putTranscript(trashed, {outputRoot / "show-a/t.md"}, "done", "", std::nullopt, 6, kNow);
    trash.putTranscript(trashed, {}, "done", "", std::nullopt, 6, kNow);  // an item without a folder

    EXPECT_EQ(reclaimer().estimate(kNow), (ReclaimEstimate{5, 1, 8, 2}));
    EXPECT_EQ(reclaimer().reclaim(kNow), (ReclaimEstimate{5, 1, 8, 2}));
    EXPECT_FALSE(fs::exists(mediaDir / "show-a/done.mp3"));
    EXPECT_FALSE(store.episodes().episode("done")->mp3Path.has_value());
    EXPECT_TRUE(fs::exists(mediaDir / "show-a/pending.mp3"));
    EXPECT_TRUE(store.episodes().episode("vanished")->mp3Path.has_value());
    EXPECT_EQ(trash.count(), 0);
    EXPECT_TRUE(logged("StorageReclaim: cleanup done", "Maintenance"));
    EXPECT_EQ(reclaimer().estimate(kNow), (ReclaimEstimate{0, 0, 0, 0}));
}

TEST_F(StorageReclaimerTest, ARowPointingOutsideTheLibraryFoldersIsNotDeleted) {
    const fs::path outside = dir / "home/Documents/thesis.pdf";
    episodeWithMedia("evil", "done", outside, "precious");
    fs::create_directories(mediaDir);
    const fs::path escape = mediaDir / "../../home/Documents/thesis.pdf";
    episodeWithMedia("dots", "done", escape, "");
    const fs::path link = mediaDir / "show-a/link.mp3";
    fs::create_directories(link.parent_path());
    fs::create_symlink(outside, link);
    episodeWithMedia("link", "done", link, "");

    EXPECT_EQ(reclaimer().estimate(kNow).mediaCount, 0);
    EXPECT_EQ(reclaimer().reclaim(kNow).mediaCount, 0);
    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_EQ(store.episodes().episode("evil")->mp3Path, outside.string());
    EXPECT_TRUE(logged("Refused to touch a file outside the library folders", "Maintenance"));
}

// Only the media folder's files go as media: a row whose media path names a
// transcript in the output folder, or an item in the trash, keeps that file.
TEST_F(StorageReclaimerTest, MediaPathsOutsideTheMediaFolderAreKept) {
    episodeWithMedia("transcript", "done", outputRoot / "show-a/episode.md", "the transcript");
    episodeWithMedia("trashed", "done", trashDir / "ID/old.mp3", "old");
    EXPECT_EQ(reclaimer().estimate(kNow).mediaCount, 0);
    EXPECT_EQ(reclaimer().reclaim(kNow).mediaCount, 0);
    EXPECT_EQ(readFile(outputRoot / "show-a/episode.md"), "the transcript");
    EXPECT_EQ(readFile(trashDir / "ID/old.mp3"), "old");
}

TEST_F(StorageReclaimerTest, ProductionUsesTheDataFolder) {
    Paths::setTestOverrideUserDataDir(dir / "data");
    episodeWithMedia("done", "done", dir / "data/media/show-a/done.mp3", "123");
    episodeWithMedia("far", "done", dir / "far.mp3", "1");
    EXPECT_EQ(StorageReclaimer::production(store).estimate(kNow).mediaBytes, 3);
    Paths::setTestOverrideUserDataDir(std::nullopt);
}

TEST(LibraryFileGuard, InsideMeansStrictlyBelowOneOfTheFolders) {
    testsupport::TempDir dir;
    const LibraryFileGuard guard(dir / "media", dir / "trash", dir / "out/");
    fs::create_directories(dir / "media/show");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere", dir / "media/jump");
    struct Case {
        fs::path path;
        bool inside;
    };
    for (const Case& c : {Case{dir / "media/show/a.mp3", true}, Case{dir / "out/show/a.md", true},
                          Case{dir / "trash/ID/a.md", true}, Case{dir / "media", false}, Case{dir / "out/", false},
                          Case{dir / "media/../elsewhere/a", false}, Case{dir / "media/jump/a.mp3", false},
                          Case{dir / "mediaX/a.mp3", false}, Case{"media/show/a.mp3", false}, Case{"", false}}) {
        EXPECT_EQ(guard.contains(c.path), c.inside) << c.path;
    }
}

}  // namespace
