#include "QuillaryCore/State/StateReader.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using platform::sqlite::Connection;
using platform::sqlite::Value;
namespace fs = std::filesystem;

namespace {

// A library in the data folder (pointed at a scratch folder) with a few rows.
class StateReaderTest : public statetest::StateStoreTest {
protected:
    StateReaderTest() { Paths::setTestOverrideUserDataDir(dir.path()); }
    ~StateReaderTest() override { Paths::setTestOverrideUserDataDir(std::nullopt); }

    void insert(const std::string& guid, const std::string& show, const std::string& status, const std::string& pubDate) {
        Episode episode = makeEpisode(guid, show, pubDate);
        episode.statusText = status;
        store.episodes().upsert(episode);
    }

    static std::vector<std::string> guidsOf(const std::vector<Episode>& episodes) {
        std::vector<std::string> guids;
        for (const Episode& episode : episodes) guids.push_back(episode.guid);
        return guids;
    }
};

TEST(StateReaderOpening, NoDatabaseGivesNoReaderAndCreatesNothing) {
    testsupport::TempDir dir;
    Paths::setTestOverrideUserDataDir(dir.path());
    EXPECT_FALSE(StateReader::openProductionForReading().has_value());
    EXPECT_FALSE(fs::exists(dir / "state.sqlite"));
    Paths::setTestOverrideUserDataDir(std::nullopt);
}

TEST_F(StateReaderTest, ReadsInPlaceWhileAWriterHoldsItsWriteTransaction) {
    insert("a", "show-a", "pending", "2024-01-01");
    Connection writer(dir / "state.sqlite", platform::sqlite::OpenMode::readWriteCreate);
    writer.executeScript("BEGIN IMMEDIATE; INSERT INTO meta (key, value) VALUES ('uncommitted', '1');");
    auto reader = StateReader::openProductionForReading();
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->episodeCount(), 1);
    EXPECT_FALSE(reader->metaValue("uncommitted").has_value());
    writer.executeScript("COMMIT");
    EXPECT_EQ(reader->metaValue("uncommitted"), "1");  // in place: sees later commits
}

TEST(StateReaderOpening, AnswersFromASnapshotWhileTheFileIsLocked) {
    testsupport::TempDir dir;
    Paths::setTestOverrideUserDataDir(dir.path());
    // A rollback-journal file under an exclusive lock cannot be read in place.
    Connection writer(dir / "state.sqlite", platform::sqlite::OpenMode::readWriteCreate);
    writer.executeScript("CREATE TABLE episodes (guid TEXT PRIMARY KEY, status TEXT NOT NULL);"
                         "INSERT INTO episodes VALUES ('a', 'pending'), ('b', 'done');");
    writer.executeScript("BEGIN EXCLUSIVE; DELETE FROM episodes WHERE guid = 'a';");
    auto snapshots = [] {
        std::size_t count = 0;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(Paths::snapshotsDir(), missing)) {
            count += entry.path().filename().string().rfind(StateReader::snapshotFolderPrefix, 0) == 0;
        }
        return count;
    };
    const std::size_t before = snapshots();

    auto reader = StateReader::openProductionForReading();
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->episodeCount(), 2);
    EXPECT_EQ(reader->episodeCountByStatus(), (std::map<std::string, std::int64_t>{{"done", 1}, {"pending", 1}}));
    EXPECT_EQ(snapshots(), before + 1);

    writer.executeScript("COMMIT");
    EXPECT_EQ(reader->episodeCount(), 2);  // the copy stays frozen
    Paths::setTestOverrideUserDataDir(std::nullopt);
}

TEST_F(StateReaderTest, SnapshotsCopyTheCompanionsAndSweepOnlyOldFolders) {
    insert("a", "show-a", "pending", "2024-01-01");
    const fs::path snapshots = Paths::snapshotsDir();
    const fs::path old = snapshots / "QuillarySnap-old";
    const fs::path young = snapshots / "QuillarySnap-young";
    const fs::path unrelated = snapshots / "OtherSnap-old";
    for (const fs::path& folder : {old, young, unrelated}) fs::create_directories(folder);
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(old, now - std::chrono::seconds(3700));
    fs::last_write_time(young, now - std::chrono::seconds(1800));
    fs::last_write_time(unrelated, now - std::chrono::seconds(3700));

    const fs::path copy = StateReader::snapshotProduction(dir / "state.sqlite");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_EQ(copy.filename(), "state.sqlite");
    EXPECT_EQ(copy.parent_path().filename().string().rfind("QuillarySnap-", 0), 0u);
    EXPECT_EQ(fs::exists(copy.parent_path() / "state.sqlite-wal"), fs::exists(dir / "state.sqlite-wal"));
    EXPECT_EQ(StateReader(copy).episodeCount(), 1);
    for (const fs::path& folder : {young, unrelated, copy.parent_path()}) fs::remove_all(folder);
}

TEST_F(StateReaderTest, SnapshotsArePrivateToTheUser) {
    insert("a", "show-a", "pending", "2024-01-01");
    ::chmod((dir / "state.sqlite").c_str(), 0644);

    const fs::path copy = StateReader::snapshotProduction(dir / "state.sqlite");
    auto mode = [](const fs::path& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return 07777u;
        return static_cast<unsigned>(info.st_mode & 07777);
    };
    EXPECT_EQ(copy.parent_path().parent_path(), platform::xdg::cacheHome() / "Quillary" / "snapshots");
    EXPECT_EQ(mode(copy.parent_path().parent_path()), 0700u);
    EXPECT_EQ(mode(copy.parent_path()), 0700u);
    for (const char* name : {"state.sqlite", "state.sqlite-wal", "state.sqlite-shm"}) {
        const fs::path file = copy.parent_path() / name;
        if (fs::exists(dir / name)) {
            EXPECT_EQ(mode(file), 0600u) << name;
        }
    }
    EXPECT_EQ(StateReader(copy).episodeCount(), 1);
    fs::remove_all(copy.parent_path());
}

TEST_F(StateReaderTest, CountsAndSummaries) {
    insert("p1", "show-a", "pending", "2024-03-01");
    insert("p2", "show-a", "pending", "2024-04-01");
    insert("d1", "show-b", "done", "2024-01-01");
    insert("d2", "show-b", "done", "2024-01-02");
    insert("local:x", "imports", "done", "2024-01-03");
    insert("local:y", "mixed", "done", "2024-01-03");
    insert("feed-z", "mixed", "done", "2024-01-04");
    sql("UPDATE episodes SET completed_at = '2024-05-01T00:00:00+00:00' WHERE guid = 'd1'");
    sql("UPDATE episodes SET completed_at = '2024-06-01T00:00:00+00:00' WHERE guid = 'd2'");
    StateReader reader(dir / "state.sqlite");

    EXPECT_EQ(reader.doneCount(), 5);
    EXPECT_EQ(reader.doneCount(""), 5);
    EXPECT_EQ(reader.doneCount("2024-05-15T00:00:00+00:00"), 1);
    EXPECT_EQ(reader.episodeCountsByStatus("show-a"), (std::map<std::string, std::int64_t>{{"pending", 2}}));
    EXPECT_EQ(reader.pendingSummary(), (PendingSummary{2, "2024-04-01"}));
    EXPECT_EQ(reader.allPendingGuids(), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_EQ(reader.distinctShowCount(), 4);
    EXPECT_EQ(reader.mostPopularShowSlug().has_value(), true);
    EXPECT_EQ(reader.latestPubDates().at("mixed"), "2024-01-04");
    EXPECT_EQ(reader.allShowSlugs(), (std::vector<std::string>{"imports", "mixed", "show-a", "show-b"}));
    EXPECT_EQ(reader.localOnlyShowSlugs(), (std::set<std::string>{"imports"}));
    EXPECT_EQ(guidsOf(reader.fetchRecentlyTranscribed(0)), (std::vector<std::string>{"d2", "d1"}));

    sql("DELETE FROM episodes WHERE status = 'pending'");
    EXPECT_EQ(reader.pendingSummary(), (PendingSummary{0, std::nullopt}));
}

TEST_F(StateReaderTest, LimitsAndFilters) {
    insert("a", "show-a", "pending", "2024-01-01");
    insert("b", "show-a", "done", "2024-01-02");
    insert("c", "show-a", "failed", "2024-01-03");
    insert("d", "show-a", "failed", "2024-01-04");
    insert("e", "show-a", "skipped", "2024-01-05");
    sql("UPDATE episodes SET attempted_at = '2024-02-01T00:00:00+00:00' WHERE guid = 'd'");
    sql("UPDATE episodes SET error_text = 'no speech' WHERE guid = 'e'");
    StateReader reader(dir / "state.sqlite");

    EXPECT_TRUE(reader.fetchEpisodes("show-a", 0).empty());
    EXPECT_EQ(reader.fetchEpisodes("show-a", -1).size(), 5u);
    EXPECT_EQ(guidsOf(reader.fetchEpisodes("show-a", 2)), (std::vector<std::string>{"e", "d"}));
    EXPECT_EQ(reader.fetchEpisodesBySlug("show-a", std::nullopt, 0).size(), 5u);
    EXPECT_TRUE(reader.fetchEpisodesBySlug("show-a", "", 0).empty());
    EXPECT_EQ(guidsOf(reader.fetchEpisodesBySlug("show-a", "failed", 1)), (std::vector<std::string>{"d"}));
    EXPECT_TRUE(reader.episodes({}).empty());
    EXPECT_EQ(reader.episodes({"a", "zz"}).size(), 1u);
    EXPECT_EQ(reader.episode("b")->statusText, "done");
    // Attempted rows first, newest first; never attempted last.
    EXPECT_EQ(guidsOf(reader.fetchFailed(std::nullopt, 0)), (std::vector<std::string>{"d", "c"}));
    EXPECT_TRUE(reader.fetchFailed("other", 0).empty());
    EXPECT_EQ(guidsOf(reader.fetchNoSpeechSkips(5)), (std::vector<std::string>{"e"}));
}

TEST_F(StateReaderTest, RealtimeFactorKeepsPlausibleRunsOnly) {
    StateReader reader(dir / "state.sqlite");
    EXPECT_DOUBLE_EQ(reader.realtimeFactor(50), 0.25);
    struct Run {
        const char* guid;
        const char* attempted;
        const char* completed;
        std::int64_t duration;
    };
    for (const Run& run : {Run{"ok", "2024-01-01T10:00:00+00:00", "2024-01-01T10:01:00+00:00", 600},
                           Run{"fraction", "2024-01-02T10:00:00.500Z", "2024-01-02T10:00:30.500Z", 300},
                           Run{"too-quick", "2024-01-03T10:00:00+00:00", "2024-01-03T10:00:04+00:00", 100},
                           Run{"too-slow", "2024-01-04T10:00:00+00:00", "2024-01-04T11:00:01+00:00", 100},
                           Run{"unreadable", "yesterday", "2024-01-05T10:00:00+00:00", 100}}) {
        insert(run.guid, "show-a", "done", "2024-01-01");
        sql("UPDATE episodes SET attempted_at = ?, completed_at = ?, duration_sec = ? WHERE guid = ?",
            {Value(std::string(run.attempted)), Value(std::string(run.completed)), Value(run.duration),
             Value(std::string(run.guid))});
    }
    EXPECT_DOUBLE_EQ(reader.realtimeFactor(50), 90.0 / 900.0);
    EXPECT_DOUBLE_EQ(reader.realtimeFactor(0), 0.25);
}

TEST_F(StateReaderTest, DashboardSummaryHasItsSixKeys) {
    StateReader reader(dir / "state.sqlite");
    DashboardSummary empty = reader.dashboardSummary(0);
    EXPECT_EQ(empty.size(), 6u);
    EXPECT_EQ(std::get<double>(empty.at("success_rate")), 0.0);
    EXPECT_EQ(std::get<double>(empty.at("realtime_factor")), 0.25);

    insert("a", "show-a", "done", "2024-01-01");
    insert("b", "show-a", "pending", "2024-01-01");
    store.events().appendEvent("episode.transcribed", "show-a", "a", "{}");
    store.events().appendEvent("episode.transcribed", "show-a", "a", "{}");
    store.events().appendEvent("episode.failed", "show-a", "b", "{}");
    sql("INSERT INTO events (ts, type, payload_json) VALUES ('2001-01-01T00:00:00+00:00', 'episode.transcribed', '{}')");

    DashboardSummary summary = reader.dashboardSummary(-3);  // a window of one day
    EXPECT_DOUBLE_EQ(std::get<double>(summary.at("throughput_per_day")), 2.0);
    EXPECT_DOUBLE_EQ(std::get<double>(summary.at("success_rate")), 3.0 / 4.0);
    EXPECT_EQ(std::get<std::int64_t>(summary.at("done")), 1);
    EXPECT_EQ(std::get<std::int64_t>(summary.at("pending")), 1);
    EXPECT_EQ(std::get<std::int64_t>(summary.at("failed")), 0);
    EXPECT_EQ(reader.countEvents("episode.transcribed", std::nullopt), 3);
    EXPECT_EQ(reader.countEvents(std::nullopt, "2002-01-01"), 3);
}

}  // namespace
