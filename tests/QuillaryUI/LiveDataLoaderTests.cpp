#include "QuillaryUI/LiveDataLoader.hpp"

#include <filesystem>

#include "Platform/Concurrency/InterfaceThread.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {
namespace fs = std::filesystem;
using testing::LiveDataTest;

class LiveDataLoaderTest : public LiveDataTest {
protected:
    void loadOnce(LiveDataLoader& hub) {
        bool done = false;
        hub.load([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    std::size_t loadsStarted() const { return logged("LiveData", "LiveDataLoader load starting").size(); }

    // 4 done, 2 pending, 1 transcribing, 3 failed, 1 deferred.
    void addWorkedExample() {
        const char* statuses[] = {"done", "done", "done", "done", "pending", "pending",
                                  "transcribing", "failed", "failed", "failed", "deferred"};
        std::vector<Episode> episodes;
        for (int i = 0; i < 11; ++i) {
            Episode made = episode("g" + std::to_string(i), "harbor", statuses[i],
                                   "2024-02-" + std::to_string(10 + i) + "T00:00:00+00:00");
            if (made.statusText == "failed" && i == 7) made.errorText = "HTTP 404";
            made.attemptedAt = "2024-03-0" + std::to_string(i % 9) + "T00:00:00+00:00";
            episodes.push_back(made);
        }
        addEpisodes(episodes);
    }
};

// The worked example of the counts, read through a reload while the test's
// own thread is bound as the interface thread: had any statement run there,
// the database would have refused it and every count would be 0.
TEST_F(LiveDataLoaderTest, ReloadPublishesTheCountsWithoutSQLOnTheInterfaceThread) {
    follow({show("harbor", "Harbor Notes Weekly")});
    addWorkedExample();
    LiveDataLoader hub;
    bool resumed = false;
    {
        platform::concurrency::InterfaceThread::Binding interfaceThread;
        hub.reload([&] { resumed = true; });
        ASSERT_TRUE(waitFor([&] { return resumed; }));
    }
    ASSERT_EQ(hub.showsVM()->items.size(), 1u);
    const auto& row = hub.showsVM()->items.front();
    EXPECT_EQ(row.doneCount, 4);
    EXPECT_EQ(row.pendingCount, 3);
    EXPECT_EQ(row.heldCount, 4);
    EXPECT_EQ(row.latestPubDate, "2024-02-20T00:00:00+00:00");
    ASSERT_EQ(hub.libraryVM()->shows().size(), 1u);
    EXPECT_EQ(hub.libraryVM()->shows().front().episodeCount, 11);
    EXPECT_EQ(hub.libraryVM()->episodes().size(), 11u);
    ASSERT_EQ(hub.allCreatorProfiles().size(), 1u);
    EXPECT_EQ(hub.allCreatorProfiles().front().podcastCount, 4);
    EXPECT_EQ(hub.allCreatorProfiles().front().lastUpdated, "2024-02-20T00:00:00+00:00");
    EXPECT_EQ(hub.creatorNameBySlug().at("harbor"), "Harbor Notes Weekly");
    EXPECT_EQ(hub.transcribedEpisodes().size(), 4u);
    ASSERT_EQ(hub.failedVM()->items.size(), 3u);
    for (const auto& failed : hub.failedVM()->items) {
        EXPECT_EQ(failed.initials, "HN");
        EXPECT_EQ(failed.showTitle, "Harbor Notes Weekly");
        EXPECT_EQ(failed.errorText, failed.id == "g7" ? "HTTP 404" : "Unknown error");
    }
    EXPECT_TRUE(hub.isLoaded());
    EXPECT_TRUE(logged("LiveData", "LiveDataLoader: production DB not readable (fresh install or locked?)").empty());
}

TEST_F(LiveDataLoaderTest, EmptyFolderGivesEmptyModelsAndThePlaceholderProfile) {
    LiveDataLoader hub;
    EXPECT_EQ(hub.creatorProfile().id, "empty");
    loadOnce(hub);
    EXPECT_TRUE(hub.isLoaded());
    EXPECT_TRUE(hub.showsVM()->items.empty());
    EXPECT_TRUE(hub.libraryVM()->shows().empty());
    EXPECT_EQ(hub.creatorProfile().id, "empty");
    EXPECT_EQ(hub.creatorProfile().initials, "\xE2\x80\x94");
    const auto complete = logged("LiveData", "LiveDataLoader load complete");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(context(complete[0], "shows"), "0");
    EXPECT_EQ(context(complete[0], "episodes"), "0");
    EXPECT_FALSE(fs::exists(Paths::settingsURL()));  // a missing file is not created
    // A loaded hub skips a second direct load.
    loadOnce(hub);
    EXPECT_EQ(logged("LiveData", "LiveDataLoader.load() skipped — already loaded").size(), 1u);
}

TEST_F(LiveDataLoaderTest, OrphansLocalFilesAndOneOffsFollowTheMerge) {
    follow({show("followed", "Followed"), show("quiet", "Quiet")});
    Episode local = episode("local:1", "local-files", "done");
    Episode localOnly = episode("local:2", "imports", "done");
    addEpisodes({episode("a", "followed", "done"), episode("b", "gone", "done"), episode("c", "gone", "pending"),
                 local, localOnly});
    LiveDataLoader hub;
    loadOnce(hub);
    std::vector<std::string> libraryIds;
    for (const auto& row : hub.libraryVM()->shows()) libraryIds.push_back(row.id);
    EXPECT_EQ(libraryIds, (std::vector<std::string>{"followed", "quiet", "gone", "imports"}));
    std::vector<std::string> showIds;
    for (const auto& row : hub.showsVM()->items) showIds.push_back(row.id);
    EXPECT_EQ(showIds, (std::vector<std::string>{"followed", "quiet", "gone", "imports", "local-files"}));
    const auto& quiet = hub.showsVM()->items[1];
    EXPECT_EQ(quiet.heldCount, 0);
    EXPECT_FALSE(quiet.latestPubDate.has_value());
    EXPECT_TRUE(hub.showsVM()->items[2].isOneOff);
    ASSERT_EQ(hub.orphanedShowSlugs().size(), 1u);
    EXPECT_EQ(hub.orphanedShowSlugs()[0], (OrphanedShow{"gone", 2, 1}));
    EXPECT_FALSE(hub.creatorNameBySlug().contains("local-files"));
}

TEST_F(LiveDataLoaderTest, DamagedYAMLFilesAreBackedUpAndReported) {
    testsupport::writeFile(Paths::watchlistURL(), "shows: [unclosed\n");
    testsupport::writeFile(Paths::settingsURL(), "output_root: [\n");
    testsupport::writeFile(LiveDataLoader::corruptBackupPath(Paths::watchlistURL()), "an older backup");
    LiveDataLoader hub;
    loadOnce(hub);
    EXPECT_TRUE(hub.showsVM()->items.empty());
    EXPECT_EQ(hub.settings(), Settings{});
    EXPECT_EQ(testsupport::readFile(dir / "watchlist.yaml.corrupt-backup"), "shows: [unclosed\n");
    EXPECT_EQ(testsupport::readFile(dir / "settings.yaml.corrupt-backup"), "output_root: [\n");
    EXPECT_EQ(testsupport::readFile(Paths::watchlistURL()), "shows: [unclosed\n");  // left as it was
    EXPECT_EQ(logged("LiveData", "LiveDataLoader: config file failed to parse — falling back to defaults").size(), 2u);
    const auto posted = banners();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0]["title"].toString(), "Couldn't load your subscriptions");
    EXPECT_EQ(posted[1]["title"].toString(), "Couldn't load your settings");
    EXPECT_TRUE(posted[0]["detail"].toString().contains("watchlist.yaml.corrupt-backup — check the log"));
    EXPECT_EQ(posted[0]["action"].toString(), "viewLogs");
}

TEST_F(LiveDataLoaderTest, BackupThatCannotBeWrittenIsLoggedAndTheBannerStillShows) {
    testsupport::writeFile(Paths::watchlistURL(), "shows: [unclosed\n");
    fs::create_directory(LiveDataLoader::corruptBackupPath(Paths::watchlistURL()));
    testsupport::writeFile(LiveDataLoader::corruptBackupPath(Paths::watchlistURL()) / "keeps-it", "x");
    LiveDataLoader hub;
    loadOnce(hub);
    EXPECT_EQ(logged("LiveData", "LiveDataLoader: failed to back up corrupt config").size(), 1u);
    EXPECT_EQ(banners().size(), 1u);
}

TEST_F(LiveDataLoaderTest, BackupPathAddsToTheLastExtension) {
    EXPECT_EQ(LiveDataLoader::corruptBackupPath("/d/watchlist.yaml"), fs::path("/d/watchlist.yaml.corrupt-backup"));
    EXPECT_EQ(LiveDataLoader::corruptBackupPath("/d/settings"), fs::path("/d/settings.corrupt-backup"));
}

TEST_F(LiveDataLoaderTest, TenRequestsWithinTheDelayShareOneLoadAndResumeInOrder) {
    LiveDataLoader hub;
    std::vector<int> resumed;
    for (int i = 0; i < 10; ++i) hub.reload([&resumed, i] { resumed.push_back(i); });
    ASSERT_TRUE(waitFor([&] { return resumed.size() == 10; }));
    EXPECT_EQ(resumed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(loadsStarted(), 1u);
    // After the cycle, a new request starts a cycle of its own.
    bool again = false;
    hub.reload([&] { again = true; });
    ASSERT_TRUE(waitFor([&] { return again; }));
    EXPECT_EQ(loadsStarted(), 2u);
}

// Requests made while a load of the cycle runs (signalled by isLoaded turning
// false) cost one more load per load they arrived during, never more.
TEST_F(LiveDataLoaderTest, RequestsDuringALoadCostExactlyOneFollowUp) {
    struct Case {
        int requestsPerLoad;
        int loadsThatRequest;
        std::size_t expectedLoads;
    };
    for (const Case& test : {Case{1, 1, 2}, Case{5, 1, 2}, Case{1, 2, 3}}) {
        SCOPED_TRACE(test.requestsPerLoad * 10 + test.loadsThatRequest);
        const std::size_t before = loadsStarted();
        LiveDataLoader hub;
        std::vector<std::string> order;
        int loadsSeen = 0;
        QObject::connect(&hub, &LiveDataLoader::assigned, [&](LiveDataLoader::Property property) {
            if (property != LiveDataLoader::Property::isLoaded || hub.isLoaded()) return;
            if (++loadsSeen > test.loadsThatRequest) return;
            for (int i = 0; i < test.requestsPerLoad; ++i) {
                hub.reload([&order, loadsSeen, i] { order.push_back(std::to_string(loadsSeen) + "." + std::to_string(i)); });
            }
        });
        bool first = false;
        hub.reload([&] {
            first = true;
            order.push_back("first");
        });
        ASSERT_TRUE(waitFor([&] { return order.size() == std::size_t(1 + test.requestsPerLoad * test.loadsThatRequest); }));
        EXPECT_EQ(loadsStarted() - before, test.expectedLoads);
        EXPECT_EQ(order.front(), "first");  // every caller waits for the cycle's last load, in call order
        EXPECT_TRUE(hub.isLoaded());
    }
}

TEST_F(LiveDataLoaderTest, AppliedSettingsAreWrittenAtOnce) {
    LiveDataLoader hub;
    Settings changed;
    changed.diskWarnHudGb = 9;
    hub.applySettings(changed);
    EXPECT_EQ(hub.settings().diskWarnHudGb, 9);
    hub.waitForBackgroundWork();
    EXPECT_EQ(SettingsStore::load(Paths::settingsURL(), false).diskWarnHudGb, 9);
}

TEST_F(LiveDataLoaderTest, AFailedSettingsWriteIsLoggedAndKeepsTheChange) {
    LiveDataLoader hub;
    testsupport::writeFile(dir / "blocker", "a file where a folder should be");
    hub.setSettingsPersistenceURL(dir / "blocker" / "settings.yaml");
    Settings changed;
    changed.diskWarnModalGb = 1;
    hub.applySettings(changed);
    hub.waitForBackgroundWork();
    EXPECT_EQ(hub.settings().diskWarnModalGb, 1);
    EXPECT_EQ(logged("LiveData", "Settings: persist-on-change failed").size(), 1u);
}

// A damaged settings.yaml is never written over before its text is safe
// beside it; the first change after a load with defaults keeps the original.
TEST_F(LiveDataLoaderTest, ChangeOverDamagedSettingsKeepsTheOriginalText) {
    testsupport::writeFile(Paths::settingsURL(), "output_root: [\n");
    LiveDataLoader hub;
    loadOnce(hub);
    Settings changed = hub.settings();
    changed.diskWarnHudGb = 7;
    hub.applySettings(changed);
    hub.waitForBackgroundWork();
    bool keptOriginal = false;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.unreadable-") && testsupport::readFile(entry.path()) == "output_root: [\n") {
            keptOriginal = true;
        }
    }
    EXPECT_TRUE(keptOriginal);
    EXPECT_EQ(SettingsStore::load(Paths::settingsURL(), false).diskWarnHudGb, 7);
}

TEST_F(LiveDataLoaderTest, TranscriptCheckPersistsFoundPathsAndCachesAbsentOnes) {
    const fs::path output = dir / "transcripts";
    Settings settings;
    settings.outputRoot = output.string();
    SettingsStore::save(settings, Paths::settingsURL());
    follow({show("harbor", "Harbor")});
    Episode found = episode("ep-found", "harbor", "done", "2024-01-02T00:00:00+00:00");
    Episode missing = episode("ep-missing", "harbor", "done", "2024-01-01T00:00:00+00:00");
    addEpisodes({found, missing});
    testsupport::writeFile(output / "harbor" / "ep-found.md", "---\nguid: ep-found\n---\nText\n");
    LiveDataLoader hub;
    loadOnce(hub);
    ASSERT_TRUE(waitFor([&] { return hub.libraryVM()->transcriptGuids().contains("ep-found"); }));
    hub.waitForBackgroundWork();
    EXPECT_EQ(hub.libraryVM()->transcriptGuids(), (std::set<std::string>{"ep-found"}));
    EXPECT_EQ(store().meta().transcriptAbsentGuids(), (std::set<std::string>{"ep-missing"}));
    EXPECT_EQ(store().episodes().episode("ep-found")->transcriptPath, (output / "harbor" / "ep-found.md").string());
    // The next check does not search for the known-absent episode again.
    const auto second = hub.libraryVM()->resolveHasTranscript(hub.libraryVM()->episodes());
    const auto resolution = logged("LibraryView", "Library: batch transcript resolution");
    ASSERT_EQ(resolution.size(), 2u);
    EXPECT_EQ(context(resolution[1], "skippedAbsent"), "1");
    EXPECT_EQ(second, (std::set<std::string>{"ep-found"}));
}

// Typed text reaches the index only as a bound, quoted expression: operator
// characters find nothing rather than failing.
TEST_F(LiveDataLoaderTest, SearchHookBindsTheQuery) {
    follow({show("harbor", "Harbor")});
    addEpisodes({episode("e1", "harbor", "done")});
    store().searchIndex().indexTranscript("e1", "harbor", "Tide tables", "the tide comes in");
    LiveDataLoader hub;
    loadOnce(hub);
    const auto search = hub.libraryVM()->searchTranscripts;
    EXPECT_EQ(search("tide").size(), 1u);
    for (const std::string query : {"\"unbalanced", "tide AND (", "NEAR(", "'; DROP TABLE episodes; --", ""}) {
        EXPECT_TRUE(search(query).empty()) << query;
    }
    EXPECT_TRUE(logged("LibraryView", "Library search: FTS query failed").empty());
    EXPECT_EQ(store().episodes().episodeCount(), 1);
}

}  // namespace
}  // namespace quillary::ui
