#include "QuillaryCore/Maintenance/MaintenanceRunner.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Maintenance/DiskSpace.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Pipeline/LibraryMaintenanceLocator.hpp"
#include "QuillaryCore/State/TrashStore.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/LogLines.hpp"

using namespace quillary;
using platform::sqlite::Value;
using testsupport::LogLines;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNow = "2025-03-01T12:00:00+00:00";
constexpr const char* kLongAgo = "2025-01-01T12:00:00+00:00";
constexpr std::int64_t kGb = 1'000'000'000;

// A file of the given apparent size that takes no room on disk.
void sparseFile(const fs::path& path, std::int64_t size, std::chrono::sys_days written) {
    writeFile(path, "");
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(written)));
}

class MaintenanceRunnerTest : public statetest::StateStoreTest {
protected:
    MaintenanceRunnerTest() {
        settings.outputRoot = (dir / "out").string();
        settings.mp3RetentionDays = 7;
        settings.deleteMp3AfterTranscribe = false;
        settings.mediaStorageCapEnabled = false;
        settings.transcriptRetentionDays = 0;
        settings.eventRetentionDays = 0;
        settings.diskGuardEnabled = false;
        // Both one-time backfills have run unless a test says otherwise.
        store.meta().setMeta("mp3_path_backfill_v1_done", "1");
        store.meta().setMeta("transcript_fts_backfill_v1_done", "1");
    }

    void episode(const std::string& guid, const std::string& status, const std::string& show = "show-a",
                 std::optional<std::string> completedAt = kLongAgo) {
        Episode record = makeEpisode(guid, show);
        record.statusText = status;
        store.episodes().upsert(record);
        if (completedAt) sql("UPDATE episodes SET completed_at = ? WHERE guid = ?", {Value(*completedAt), Value(guid)});
    }
    void media(const std::string& guid, const fs::path& path) {
        sql("UPDATE episodes SET mp3_path = ? WHERE guid = ?", {Value(path.string()), Value(guid)});
    }
    void transcript(const std::string& guid, const fs::path& path) {
        sql("UPDATE episodes SET transcript_path = ? WHERE guid = ?", {Value(path.string()), Value(guid)});
    }
    std::optional<std::string> mediaPath(const std::string& guid) { return store.episodes().episode(guid)->mp3Path; }
    std::optional<std::string> transcriptPath(const std::string& guid) {
        return store.episodes().episode(guid)->transcriptPath;
    }
    std::int64_t indexRows(const std::string& guid) {
        return count("SELECT COUNT(*) AS n FROM transcripts_fts WHERE guid = ?", {Value(guid)});
    }

    MaintenanceRunner runner(std::map<std::string, std::int64_t> overrides = {}) {
        MaintenanceRunner::Options options;
        options.guardPath = dir.path();
        options.overrideBySlug = std::move(overrides);
        options.mediaDirOverride = mediaDir;
        options.trashDirOverride = trashDir;
        return MaintenanceRunner(store, settings, std::make_shared<LibraryMaintenanceLocator>(), options);
    }

    Settings settings;
    fs::path mediaDir = dir / "media";
    fs::path trashDir = dir / "trash";
    fs::path outputDir = dir / "out";
};

TEST_F(MaintenanceRunnerTest, AFixtureLibraryGivesItsReport) {
    // Retention: one due file, one already gone, one outside the media folder, one kept by its show.
    episode("due", "done");
    writeFile(mediaDir / "show-a/due.mp3", std::string(1234, 'a'));
    media("due", mediaDir / "show-a/due.mp3");
    episode("gone", "done");
    media("gone", mediaDir / "show-a/gone.mp3");
    episode("outside", "done");
    writeFile(dir / "elsewhere/keep.mp3", "the user's own");
    media("outside", dir / "elsewhere/keep.mp3");
    episode("kept", "done", "keeper");
    writeFile(mediaDir / "keeper/kept.mp3", std::string(10, 'k'));
    media("kept", mediaDir / "keeper/kept.mp3");

    // Storage cap of 1 GB over 1.6 GB of downloads: the oldest go, equal times by guid.
    settings.mediaStorageCapEnabled = true;
    settings.mediaStorageCapGb = 1;
    if (DiskSpace::freeBytes(Paths::userDataDir()) < kGb) GTEST_SKIP() << "needs 1 GB free for the effective cap";
    const std::vector<std::pair<std::string, std::chrono::sys_days>> capped = {
        {"cap-d", std::chrono::sys_days(std::chrono::year(2024) / 4 / 1)},
        {"cap-c", std::chrono::sys_days(std::chrono::year(2024) / 1 / 1)},
        {"cap-a", std::chrono::sys_days(std::chrono::year(2024) / 2 / 1)},
        {"cap-b", std::chrono::sys_days(std::chrono::year(2024) / 1 / 1)},
    };
    for (const auto& [guid, written] : capped) {
        episode(guid, "downloaded", "show-a", std::nullopt);
        sparseFile(mediaDir / "show-a" / (guid + ".mp3"), 400'000'000, written);
        media(guid, mediaDir / "show-a" / (guid + ".mp3"));
    }

    // Transcript retention of 30 days, with every sidecar and the index row.
    settings.transcriptRetentionDays = 30;
    episode("old-transcript", "done", "show-a");
    const fs::path stem = outputDir / "show-a/old-transcript";
    const std::vector<std::string> endings = {".md", ".srt", ".txt", ".html", ".vtt", ".csv", ".okf.md",
                                              ".speakers.json"};
    for (const std::string& ending : endings) writeFile(stem.string() + ending, "x");
    writeFile(outputDir / "show-a/old-transcript.docx", "not ours to judge");
    transcript("old-transcript", stem.string() + ".md");
    store.searchIndex().indexTranscript("old-transcript", "show-a", "Old", "words");
    episode("foreign-transcript", "done", "show-a");
    writeFile(dir / "elsewhere/notes.md", "keep");
    transcript("foreign-transcript", dir / "elsewhere/notes.md");

    // Events older than 90 days, the trash's due media and an aged-out item.
    settings.eventRetentionDays = 90;
    sql("INSERT INTO events (ts, type) VALUES ('2024-11-01T00:00:00+00:00', 'episode.done')");
    sql("INSERT INTO events (ts, type) VALUES ('2025-02-27T00:00:00+00:00', 'episode.done')");
    TrashStore(store, trashDir, LibraryFileGuard(mediaDir, trashDir, outputDir))
        .schedulePendingMedia("trashed", (mediaDir / "show-a/trashed.mp3").string(), kLongAgo);
    sql("INSERT INTO trash_items (id, kind, deleted_at) VALUES ('OLD', 'transcript', '2025-01-01T00:00:00+00:00')");
    writeFile(trashDir / "OLD/x.md", "x");

    LogLines lines;
    const MaintenanceReport report = runner({{"keeper", 0}}).run(kNow);

    EXPECT_EQ(report.mp3sDeleted, 2);
    EXPECT_EQ(report.bytesReclaimed, 1234);  // the gone file counts with 0 bytes
    EXPECT_EQ(mediaPath("due"), std::nullopt);
    EXPECT_EQ(mediaPath("gone"), std::nullopt);
    EXPECT_EQ(mediaPath("outside"), (dir / "elsewhere/keep.mp3").string());
    EXPECT_EQ(readFile(dir / "elsewhere/keep.mp3"), "the user's own");
    EXPECT_EQ(mediaPath("kept"), (mediaDir / "keeper/kept.mp3").string());

    EXPECT_EQ(report.capUsedBytes, 1'600'000'010);
    EXPECT_TRUE(report.capNearFull);
    EXPECT_EQ(report.capEvictedCount, 2);
    EXPECT_EQ(report.capFreedBytes, 800'000'000);
    std::vector<std::string> evicted;
    for (const LogLine& line : lines.with("Maintenance", "Retention: evicted media (storage cap)")) {
        evicted.push_back(LogLines::value(line, "guid"));
    }
    EXPECT_EQ(evicted, (std::vector<std::string>{"cap-b", "cap-c"}));
    EXPECT_FALSE(fs::exists(mediaDir / "show-a/cap-b.mp3"));
    EXPECT_TRUE(fs::exists(mediaDir / "show-a/cap-a.mp3"));
    EXPECT_EQ(mediaPath("cap-c"), std::nullopt);
    EXPECT_EQ(mediaPath("cap-a"), (mediaDir / "show-a/cap-a.mp3").string());
    const auto sweep = lines.with("Maintenance", "Maintenance: storage-cap sweep");
    ASSERT_EQ(sweep.size(), 1u);
    EXPECT_EQ(sweep[0].context, (LogContext{{"usedGb", "1.60"},
                                            {"capGb", "1"},
                                            {"nearFull", "true"},
                                            {"evicted", "2"},
                                            {"freedGb", "0.80"}}));

    EXPECT_EQ(report.transcriptsDeleted, 1);
    for (const std::string& ending : endings) EXPECT_FALSE(fs::exists(stem.string() + ending)) << ending;
    EXPECT_TRUE(fs::exists(outputDir / "show-a/old-transcript.docx"));
    EXPECT_EQ(transcriptPath("old-transcript"), std::nullopt);
    EXPECT_EQ(indexRows("old-transcript"), 0);
    EXPECT_EQ(transcriptPath("foreign-transcript"), (dir / "elsewhere/notes.md").string());
    EXPECT_EQ(readFile(dir / "elsewhere/notes.md"), "keep");

    EXPECT_EQ(report.eventsPruned, 1);
    EXPECT_EQ(report.trashMediaFinalized, 1);
    EXPECT_EQ(report.trashPurged, 1);
    EXPECT_GT(report.freeBytes, 0);
    EXPECT_FALSE(report.shouldPauseForDisk);

    const auto complete = lines.with("Maintenance", "Maintenance pass complete");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(LogLines::value(complete[0], "mbReclaimed"), "0");
    EXPECT_EQ(LogLines::value(complete[0], "capFreedMb"), "800");
    EXPECT_EQ(LogLines::value(complete[0], "pauseForDisk"), "false");
    EXPECT_EQ(lines.with("Maintenance", "Refused to touch a file outside the library folders").size(), 3u);
}

TEST_F(MaintenanceRunnerTest, WithTheCapOffNothingIsSweptOrLogged) {
    episode("big", "downloaded", "show-a", std::nullopt);
    writeFile(mediaDir / "show-a/big.mp3", "x");
    media("big", mediaDir / "show-a/big.mp3");
    LogLines lines;
    const MaintenanceReport report = runner().run(kNow);
    EXPECT_EQ(report.capUsedBytes, 0);
    EXPECT_EQ(report.capEvictedCount, 0);
    EXPECT_FALSE(report.capNearFull);
    EXPECT_TRUE(lines.with("Maintenance", "Maintenance: storage-cap sweep").empty());
    EXPECT_EQ(report.transcriptsDeleted, 0);
    EXPECT_EQ(report.eventsPruned, 0);
}

TEST_F(MaintenanceRunnerTest, OnlyRegularFilesAreDeleted) {
    episode("folder", "done");
    fs::create_directories(mediaDir / "show-a/folder.mp3/inside");
    media("folder", mediaDir / "show-a/folder.mp3");
    // A link inside the media folder to a file outside it.
    episode("link", "done");
    writeFile(dir / "elsewhere/target.mp3", "keep");
    fs::create_directories(mediaDir / "show-a");
    fs::create_symlink(dir / "elsewhere/target.mp3", mediaDir / "show-a/link.mp3");
    media("link", mediaDir / "show-a/link.mp3");
    // "..": a stored path that climbs out of the media folder.
    episode("climb", "done");
    writeFile(dir / "climbed.mp3", "keep");
    media("climb", mediaDir / "show-a/../../climbed.mp3");

    LogLines lines;
    EXPECT_EQ(runner().run(kNow).mp3sDeleted, 0);
    EXPECT_TRUE(fs::is_directory(mediaDir / "show-a/folder.mp3/inside"));
    EXPECT_EQ(mediaPath("folder"), (mediaDir / "show-a/folder.mp3").string());
    EXPECT_EQ(readFile(dir / "elsewhere/target.mp3"), "keep");
    EXPECT_TRUE(fs::is_symlink(mediaDir / "show-a/link.mp3"));
    EXPECT_EQ(readFile(dir / "climbed.mp3"), "keep");
    EXPECT_EQ(lines.with("Maintenance", "Refused to delete what is not a regular file").size(), 1u);
    EXPECT_EQ(lines.with("Maintenance", "Refused to touch a file outside the library folders").size(), 2u);
}

TEST_F(MaintenanceRunnerTest, BackfillsRunOnceAndAgainForAnyValueButOne) {
    store.meta().setMeta("mp3_path_backfill_v1_done", "true");
    sql("DELETE FROM meta WHERE key = 'transcript_fts_backfill_v1_done'");
    settings.mp3RetentionDays = 0;  // keep the found media
    episode("https://example.com/Ep 1?", "done", "Show B", kNow);
    const fs::path folder = URLSessionDownloader::showFolder(mediaDir, "Show B");
    const fs::path found = folder / (URLSessionDownloader::mediaStem("https://example.com/Ep 1?") + ".mp3");
    writeFile(found, "audio");
    episode("unmatched", "downloaded", "show-a", std::nullopt);
    episode("waiting", "pending", "show-a", std::nullopt);  // not downloaded: no candidate

    // One transcript with an SRT sidecar, one without, one missing.
    episode("with-srt", "done", "show-a", kNow);
    writeFile(outputDir / "show-a/with-srt.md", "---\nguid: with-srt\n---\n\nmarkdown words\n");
    writeFile(outputDir / "show-a/with-srt.srt", "1\n00:00:00,000 --> 00:00:01,000\nspoken words\n");
    transcript("with-srt", outputDir / "show-a/with-srt.md");
    episode("markdown-only", "done", "show-a", kNow);
    writeFile(outputDir / "show-a/markdown-only.md", "---\nguid: markdown-only\n---\n\nonly markdown\n");
    transcript("markdown-only", outputDir / "show-a/markdown-only.md");

    LogLines first;
    runner().run(kNow);
    EXPECT_EQ(mediaPath("https://example.com/Ep 1?"), found.string());
    EXPECT_EQ(mediaPath("unmatched"), std::nullopt);
    const auto media = first.with("Maintenance", "Maintenance: one-time mp3_path backfill complete");
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].context, (LogContext{{"candidates", "4"}, {"matched", "1"}, {"unmatched", "3"}}));
    const auto index = first.with("Maintenance", "Maintenance: one-time transcript FTS backfill complete");
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(LogLines::value(index[0], "indexed"), "2");
    EXPECT_EQ(row("SELECT content FROM transcripts_fts WHERE guid = 'with-srt'")->text("content"),
              "spoken words");
    EXPECT_NE(row("SELECT content FROM transcripts_fts WHERE guid = 'markdown-only'")->text("content").find(
                  "only markdown"),
              std::string::npos);
    EXPECT_EQ(store.meta().metaValue("mp3_path_backfill_v1_done"), "1");
    EXPECT_EQ(store.meta().metaValue("transcript_fts_backfill_v1_done"), "1");

    LogLines second;
    runner().run(kNow);
    EXPECT_TRUE(second.with("Maintenance", "Maintenance: one-time mp3_path backfill complete").empty());
    EXPECT_TRUE(second.with("Maintenance", "Maintenance: one-time transcript FTS backfill complete").empty());
}

TEST_F(MaintenanceRunnerTest, DiskGuard) {
    struct Case {
        bool enabled;
        std::int64_t minGb;
        bool pause;
    };
    const std::vector<Case> cases = {
        {true, 1'000'000'000, true},  // more than any disk holds
        {false, 1'000'000'000, false},
        {true, 0, false},
    };
    for (const Case& c : cases) {
        settings.diskGuardEnabled = c.enabled;
        settings.diskGuardMinFreeGb = c.minGb;
        const MaintenanceReport report = runner().run(kNow);
        EXPECT_EQ(report.shouldPauseForDisk, c.pause) << c.enabled << " " << c.minGb;
        EXPECT_GT(report.freeBytes, 0);
    }
    // A guard path that does not exist yet is measured on its parent.
    MaintenanceRunner::Options options;
    options.guardPath = dir / "not-yet";
    const MaintenanceRunner unmade(store, settings, std::make_shared<LibraryMaintenanceLocator>(), options);
    EXPECT_GT(unmade.run(kNow).freeBytes, 0);
}

}  // namespace
