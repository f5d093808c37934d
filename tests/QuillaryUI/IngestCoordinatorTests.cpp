#include "QuillaryUI/IngestCoordinator.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Pipeline/InstagramPollError.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {
using testing::LiveDataTest;

class RecordingNotifications : public NotificationSeeding {
public:
    void seedNewEpisodes(const std::vector<NewEpisodeSeedItem>& items) override { newEpisodes.push_back(items); }
    void seedFromRefreshFailures(const std::vector<RefreshFailureSeedItem>& items) override { failures.push_back(items); }
    std::vector<std::vector<NewEpisodeSeedItem>> newEpisodes;
    std::vector<std::vector<RefreshFailureSeedItem>> failures;
};

class RecordingQueue : public QueueControlling {
public:
    void addToUpNext(const std::vector<std::string>& guids) override { upNext.push_back(guids); }
    void start(const std::optional<std::vector<std::string>>& restrict) override {
        ++starts;
        restricted = restrict.has_value();
    }
    std::vector<std::vector<std::string>> upNext;
    int starts = 0;
    bool restricted = false;
};

// A poller over the real database: inserts `newCount` episodes with the
// status it is given, or throws the planned error.
struct FakePoller {
    struct Call {
        std::string slug;
        EpisodeStatus status;
        bool force;
    };
    std::mutex lock;
    std::vector<Call> calls;
    std::map<std::string, int> newCount;
    std::map<std::string, std::exception_ptr> errors;
    std::optional<RSSManifest::ChannelMeta> meta;

    IngestCoordinator::Poll poll() {
        return [this](const Show& show, StateStore& store, EpisodeStatus status, bool force) {
            int count = 0;
            std::exception_ptr error;
            {
                std::lock_guard guard(lock);
                calls.push_back({show.slug, status, force});
                count = newCount[show.slug];
                if (auto planned = errors.find(show.slug); planned != errors.end()) error = planned->second;
            }
            if (error) std::rethrow_exception(error);
            PollResult result;
            for (int i = 0; i < count; ++i) {
                Episode made;
                made.guid = show.slug + "-new-" + std::to_string(calls.size()) + "-" + std::to_string(i);
                made.showSlug = show.slug;
                made.title = "New " + std::to_string(i);
                made.pubDate = "2024-06-0" + std::to_string(1 + i % 9) + "T00:00:00+00:00";
                made.mp3Url = "https://media.example.invalid/x.mp3";
                made.statusText = std::string(rawValue(status));
                store.episodes().upsert(made);
                result.episodes.push_back({made.guid, made.title});
            }
            result.channelMeta = meta;
            return result;
        };
    }
};

class IngestCoordinatorTest : public LiveDataTest {
protected:
    IngestCoordinatorTest()
        : coordinator(hub, poller.poll(), AutoDownloadStore(dir / "defaults.json")),
          notificationStore(std::make_shared<RecordingNotifications>()),
          queue(std::make_shared<RecordingQueue>()) {
        coordinator.setNotificationStore(notificationStore);
        coordinator.setQueueController(queue);
        store();  // the database exists from the start
    }

    void autoDownload(const std::string& slug) {
        platform::userdefaults::UserDefaults(dir / "defaults.json").setBool("autoDownload-" + slug, true);
    }
    void ingest(const Show& show, bool initial, bool user = true) {
        bool done = false;
        coordinator.ingest(show, initial, user, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    void refreshAll(std::optional<Watchlist> watchlist = std::nullopt, bool user = true) {
        bool done = false;
        coordinator.refreshAll(std::move(watchlist), user, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    std::size_t reloads() const { return logged("LiveData", "LiveDataLoader load starting").size(); }

    LiveDataLoader hub;
    FakePoller poller;
    IngestCoordinator coordinator;
    std::shared_ptr<RecordingNotifications> notificationStore;
    std::shared_ptr<RecordingQueue> queue;
};

TEST_F(IngestCoordinatorTest, StatusOfNewEpisodesFollowsTheTable) {
    struct Case {
        const char* source;
        bool initial;
        bool knownShortcodes;
        bool autoDownload;
        EpisodeStatus expected;
        bool seeded;
    };
    const Case cases[] = {
        {"instagram", true, true, true, EpisodeStatus::deferred, false},
        {"instagram", false, false, true, EpisodeStatus::deferred, false},
        {"instagram", false, true, true, EpisodeStatus::pending, false},
        {"instagram", false, true, false, EpisodeStatus::deferred, true},
        {"podcast", true, false, true, EpisodeStatus::deferred, false},
        {"podcast", false, false, true, EpisodeStatus::pending, false},
        {"youtube", false, false, false, EpisodeStatus::deferred, true},
    };
    int index = 0;
    for (const Case& test : cases) {
        const std::string slug = "show-" + std::to_string(index++);
        SCOPED_TRACE(slug);
        if (test.knownShortcodes) {
            Episode known = episode(slug + "-old", slug, "done");
            known.igShortcode = "ABC";
            addEpisodes({known});
        }
        if (test.autoDownload) autoDownload(slug);
        poller.newCount[slug] = 2;
        const std::size_t seedsBefore = notificationStore->newEpisodes.size();
        const std::size_t reloadsBefore = reloads();
        ingest(show(slug, "Show " + slug, test.source), test.initial);
        EXPECT_EQ(poller.calls.back().status, test.expected);
        EXPECT_TRUE(poller.calls.back().force);
        for (const Episode& stored : store().episodes().episodes(slug)) {
            if (stored.guid.find("-new-") != std::string::npos) {
                EXPECT_EQ(stored.statusText, rawValue(test.expected));
            }
        }
        EXPECT_EQ(notificationStore->newEpisodes.size() - seedsBefore, test.seeded ? 1u : 0u);
        EXPECT_EQ(reloads() - reloadsBefore, 1u);
        EXPECT_TRUE(coordinator.ingestingSlugs().empty());
    }
    EXPECT_FALSE(logged("Ingest", "New episodes left as .pending (auto-download ON)").empty());
}

TEST_F(IngestCoordinatorTest, PollErrorsFollowTheTable) {
    struct Case {
        std::exception_ptr error;
        const char* log;
        const char* bannerTitle;  // nullptr: no banner
        const char* action;
        const char* shortError;
    };
    const Case cases[] = {
        {std::make_exception_ptr(FeedIngestorError::showDisabled()), "Skipping — show disabled", nullptr, "", ""},
        {std::make_exception_ptr(FeedIngestorError::inBackoff()), "Skipping — in backoff", nullptr, "", ""},
        {std::make_exception_ptr(FeedIngestorError::fetchFailed(
             std::make_exception_ptr(InstagramPollError::rateLimited("acct", "cooldown")))),
         "Skipping — Instagram rate throttle", nullptr, "", ""},
        {std::make_exception_ptr(
             FeedIngestorError::fetchFailed(std::make_exception_ptr(InstagramPollError::noActiveAccount()))),
         "Ingest failed — no Instagram account configured", "Instagram account needed", "connectInstagramAccount",
         "No Instagram account"},
        {std::make_exception_ptr(std::runtime_error("HTTP 404 Not Found")), "Ingest failed", "Couldn't refresh",
         "viewLogs", "Feed not found"},
    };
    int index = 0;
    for (const Case& test : cases) {
        const std::string slug = "err-" + std::to_string(index++);
        SCOPED_TRACE(test.log);
        poller.errors[slug] = test.error;
        const std::size_t bannersBefore = banners().size();
        const std::size_t failuresBefore = notificationStore->failures.size();
        const std::size_t reloadsBefore = reloads();
        ingest(show(slug, "Harbor Notes", "instagram"), false);
        EXPECT_EQ(logged("Ingest", test.log).empty(), false);
        EXPECT_EQ(reloads(), reloadsBefore);  // not an initial subscribe: no reload
        if (test.bannerTitle == nullptr) {
            EXPECT_EQ(banners().size(), bannersBefore);
            EXPECT_EQ(notificationStore->failures.size(), failuresBefore);
            continue;
        }
        ASSERT_EQ(banners().size(), bannersBefore + 1);
        EXPECT_EQ(banners().back()["title"].toString(), test.bannerTitle);
        EXPECT_EQ(banners().back()["action"].toString(), test.action);
        ASSERT_EQ(notificationStore->failures.size(), failuresBefore + 1);
        EXPECT_EQ(notificationStore->failures.back().at(0).shortError, test.shortError);
        EXPECT_EQ(notificationStore->failures.back().at(0).slug, slug);
    }
    EXPECT_EQ(banners().back()["detail"].toString(), "Couldn't refresh \"Harbor Notes\". Check the log for details.");
    // With an initial subscribe the hub reloads even after a failure.
    const std::size_t reloadsBefore = reloads();
    ingest(show("err-4", "Harbor Notes", "instagram"), true);
    EXPECT_EQ(reloads(), reloadsBefore + 1);
}

TEST_F(IngestCoordinatorTest, UnpollableShowsAreSkippedWithoutTouchingAnything) {
    Show oneOff = show("once", "Once");
    oneOff.oneOff = true;
    for (const Show& skipped : {oneOff, show("files", "Files", "local"), show("cap", "Cap", "Podcast")}) {
        bool changed = false;
        auto connection = QObject::connect(&coordinator, &IngestCoordinator::ingestingSlugsChanged, [&] { changed = true; });
        ingest(skipped, false);
        QObject::disconnect(connection);
        EXPECT_FALSE(changed) << skipped.slug;
    }
    EXPECT_TRUE(poller.calls.empty());
    EXPECT_EQ(reloads(), 0u);
    EXPECT_EQ(logged("Ingest", "Skipping non-pollable show — nothing to poll").size(), 2u);
}

TEST_F(IngestCoordinatorTest, OverlappingIngestsOfOneShowKeepItBusyUntilBothEnd) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> started = 0;
    IngestCoordinator blocking(
        hub,
        [&](const Show&, StateStore&, EpisodeStatus, bool) {
            if (started.fetch_add(1) == 0) {
                std::unique_lock hold(gate);
                opened.wait(hold, [&] { return open; });
            }
            return PollResult{};
        },
        AutoDownloadStore(dir / "defaults.json"));
    bool firstDone = false;
    bool secondDone = false;
    const Show harbor = show("harbor", "Harbor");
    blocking.ingest(harbor, false, true, [&] { firstDone = true; });
    ASSERT_TRUE(waitFor([&] { return started == 1; }));
    blocking.ingest(harbor, false, true, [&] { secondDone = true; });
    ASSERT_TRUE(waitFor([&] { return secondDone; }));
    EXPECT_EQ(blocking.ingestingSlugs(), (std::set<std::string>{"harbor"}));  // the first still runs
    {
        std::lock_guard hold(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(waitFor([&] { return firstDone; }));
    EXPECT_TRUE(blocking.ingestingSlugs().empty());
}

TEST_F(IngestCoordinatorTest, SevenNewEpisodesLogFiveGuids) {
    poller.newCount["harbor"] = 7;
    ingest(show("harbor", "Harbor"), false);
    const auto lines = logged("Ingest", "New episodes from ingest");
    ASSERT_EQ(lines.size(), 1u);
    int guids = 0;
    for (const auto& [key, value] : lines[0].context) guids += key == "guid" ? 1 : 0;
    EXPECT_EQ(guids, 5);
    EXPECT_EQ(store().episodes().episodes("harbor").size(), 7u);
    for (const Episode& stored : store().episodes().episodes("harbor")) EXPECT_EQ(stored.statusText, "deferred");
    ASSERT_EQ(notificationStore->newEpisodes.size(), 1u);
    EXPECT_EQ(notificationStore->newEpisodes[0].size(), 7u);
    EXPECT_EQ(notificationStore->newEpisodes[0][0].showTitle, "Harbor");
}

TEST_F(IngestCoordinatorTest, ChannelMetaIsWrittenBackOnlyWhenItHasTitleOrArtwork) {
    follow({show("harbor", "Old title")});
    poller.meta = RSSManifest::ChannelMeta{"", "only a description", "en", ""};
    ingest(show("harbor", "Old title"), false);
    EXPECT_EQ(reloads(), 0u);
    EXPECT_EQ(logged("Ingest", "Ingest: reload skipped — no data change").size(), 1u);
    poller.meta = RSSManifest::ChannelMeta{"New title", "", "", "https://img.example.invalid/a.png"};
    ingest(show("harbor", "Old title"), false);
    EXPECT_EQ(reloads(), 1u);
    const Watchlist written = Watchlist::load(Paths::watchlistURL());
    EXPECT_EQ(written.shows.at(0).title, "New title");
    EXPECT_EQ(written.shows.at(0).artworkUrl, "https://img.example.invalid/a.png");
}

TEST_F(IngestCoordinatorTest, UnreadableDatabaseReloadsOnceAndPollsNothing) {
    LiveDataLoader otherHub;
    testsupport::TempDir blocked;
    Paths::setTestOverrideUserDataDir(blocked.path());
    std::filesystem::create_directories(Paths::stateDatabaseURL());  // a folder where the file should be
    IngestCoordinator unavailable(otherHub, poller.poll(), AutoDownloadStore(dir / "defaults.json"));
    bool done = false;
    unavailable.ingest(show("harbor", "Harbor"), false, true, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    otherHub.waitForBackgroundWork();
    EXPECT_TRUE(poller.calls.empty());
    EXPECT_EQ(logged("Ingest", "IngestCoordinator: production state DB unavailable — ingest aborted (no data written)").size(), 1u);
    EXPECT_EQ(reloads(), 1u);
    EXPECT_TRUE(unavailable.ingestingSlugs().empty());
}

TEST_F(IngestCoordinatorTest, RefreshAllBannerRows) {
    const auto noAccount = std::make_exception_ptr(
        FeedIngestorError::fetchFailed(std::make_exception_ptr(InstagramPollError::noActiveAccount())));
    const auto broken = std::make_exception_ptr(std::runtime_error("The request timed out."));
    const auto backoff = std::make_exception_ptr(FeedIngestorError::inBackoff());
    struct Case {
        std::vector<std::exception_ptr> errors;  // one show each; none: a poll with one new episode
        const char* title;
        const char* detail;
        const char* key;
        const char* value;
        std::size_t failureItems;
    };
    const Case cases[] = {
        {{nullptr, nullptr}, "Refreshed", "2 sources updated · 2 new episodes", "style", "success", 0},
        {{noAccount, noAccount, noAccount}, "Instagram account needed", "Connect an Instagram account to fetch this profile.",
         "action", "connectInstagramAccount", 3},
        {{noAccount, broken}, "Couldn't refresh", "2 shows failed to refresh. Check the log for details.", "action",
         "viewLogs", 2},
        {{broken, nullptr}, "Couldn't refresh", "1 show failed to refresh. Check the log for details.", "action",
         "viewLogs", 1},
        {{backoff, backoff}, "Refreshed", "0 sources updated · 0 new episodes", "style", "success", 0},
    };
    int run = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.detail);
        std::vector<Show> shows;
        for (std::size_t i = 0; i < test.errors.size(); ++i) {
            const std::string slug = "r" + std::to_string(run) + "-" + std::to_string(i);
            shows.push_back(show(slug, slug, "instagram"));
            poller.newCount[slug] = 1;
            if (test.errors[i]) poller.errors[slug] = test.errors[i];
        }
        ++run;
        const std::size_t failureCalls = notificationStore->failures.size();
        refreshAll(Watchlist{shows});
        const QVariantMap banner = banners().back();
        EXPECT_EQ(banner["title"].toString(), test.title);
        EXPECT_EQ(banner["detail"].toString(), test.detail);
        EXPECT_EQ(banner[test.key].toString(), test.value);
        if (test.failureItems == 0) {
            EXPECT_EQ(notificationStore->failures.size(), failureCalls);
        } else {
            ASSERT_EQ(notificationStore->failures.size(), failureCalls + 1);  // one call for all
            EXPECT_EQ(notificationStore->failures.back().size(), test.failureItems);
        }
        EXPECT_FALSE(coordinator.isRefreshing());
    }
    EXPECT_EQ(logged("Ingest", "refreshAll: refreshing status snapshot (feed health)").size(), 5u);
    EXPECT_EQ(logged("LiveData", "LiveDataLoader: status snapshot refreshed").size(), 5u);
}

TEST_F(IngestCoordinatorTest, RefreshAllWithNothingEnabledPollsNothingAndSaysSo) {
    Show off = show("off", "Off");
    off.enabled = false;
    Show once = show("once", "Once");
    once.oneOff = true;
    refreshAll(Watchlist{{off, once}});
    EXPECT_TRUE(poller.calls.empty());
    const auto starting = logged("Ingest", "refreshAll starting");
    ASSERT_EQ(starting.size(), 1u);
    EXPECT_EQ(context(starting[0], "enabled"), "1");
    EXPECT_EQ(banners().back()["detail"].toString(), "0 sources updated · 0 new episodes");
    EXPECT_EQ(reloads(), 0u);
    EXPECT_EQ(logged("LiveData", "LiveDataLoader: status snapshot refreshed").size(), 1u);
}

// An unreadable followed-shows file is no "0 sources refreshed" success.
TEST_F(IngestCoordinatorTest, RefreshAllOverAnUnreadableWatchlistReportsAFailure) {
    testsupport::writeFile(Paths::watchlistURL(), "shows: [unclosed\n");
    refreshAll();
    EXPECT_TRUE(poller.calls.empty());
    ASSERT_FALSE(banners().empty());
    EXPECT_EQ(banners().back()["title"].toString(), "Couldn't refresh");
    EXPECT_EQ(banners().back()["action"].toString(), "viewLogs");
    EXPECT_FALSE(banners().back().contains("style"));
}

TEST_F(IngestCoordinatorTest, ASecondRefreshWhileOneRunsIsSkipped) {
    poller.newCount["a"] = 0;
    bool firstDone = false;
    bool secondDone = false;
    coordinator.refreshAll(Watchlist{{show("a", "A")}}, true, [&] { firstDone = true; });
    coordinator.refreshAll(std::nullopt, true, [&] { secondDone = true; });
    EXPECT_TRUE(secondDone);
    EXPECT_TRUE(coordinator.isRefreshing());
    ASSERT_TRUE(waitFor([&] { return firstDone; }));
    EXPECT_EQ(logged("Ingest", "refreshAll skipped — already refreshing").size(), 1u);
    EXPECT_EQ(poller.calls.size(), 1u);
}

TEST_F(IngestCoordinatorTest, InitialBackfillQueuesThePolicyScopeAndStartsTheQueue) {
    Show harbor = show("harbor", "Harbor");
    harbor.backfillMode = "last_n";
    harbor.backfillN = 2;
    follow({harbor});
    addEpisodes({episode("e1", "harbor", "deferred", "2024-01-01"), episode("e2", "harbor", "deferred", "2024-01-02"),
                 episode("e3", "harbor", "deferred", "2024-01-03")});
    Show passed = harbor;
    passed.backfillMode = "all";  // the stored record wins
    bool done = false;
    coordinator.applyInitialBackfill(passed, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    const auto applied = logged("Backfill", "Initial backfill applied at subscribe");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(context(applied[0], "mode"), "last_n");
    EXPECT_EQ(context(applied[0], "queued"), "2");
    ASSERT_EQ(queue->upNext.size(), 1u);
    EXPECT_EQ(queue->upNext[0], (std::vector<std::string>{"e3", "e2"}));
    EXPECT_EQ(queue->starts, 1);
    EXPECT_FALSE(queue->restricted);
    EXPECT_EQ(reloads(), 1u);
    EXPECT_EQ(logged("Queue", "Auto-enqueued + started subscribe backfill").size(), 1u);
}

TEST_F(IngestCoordinatorTest, InitialBackfillWithoutQueueOrPendingMakesNoQueueCall) {
    Show weird = show("weird", "Weird");
    weird.backfillMode = "sometimes";
    addEpisodes({episode("w1", "weird", "done")});
    bool done = false;
    coordinator.applyInitialBackfill(weird, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(context(logged("Backfill", "Initial backfill applied at subscribe").at(0), "mode"), "all");
    EXPECT_TRUE(queue->upNext.empty());  // nothing pending
    addEpisodes({episode("w2", "weird", "deferred")});
    queue.reset();
    done = false;
    coordinator.applyInitialBackfill(weird, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(logged("Queue", "Auto-enqueued + started subscribe backfill").size(), 0u);
    EXPECT_EQ(reloads(), 2u);
}

TEST_F(IngestCoordinatorTest, ResolvedShowForInitialBackfill) {
    Show passed = show("p", "Passed");
    Show stored = show("p", "Stored");
    stored.addedAt = "2023-05-06";
    EXPECT_EQ(IngestCoordinator::resolvedShowForInitialBackfill(passed, stored, "2025-01-02").title, "Stored");
    EXPECT_EQ(IngestCoordinator::resolvedShowForInitialBackfill(passed, std::nullopt, "2025-01-02").addedAt, "2025-01-02");
    passed.addedAt = "2024-04-04";
    EXPECT_EQ(IngestCoordinator::resolvedShowForInitialBackfill(passed, std::nullopt, "2025-01-02").addedAt, "2024-04-04");
}

TEST(RefreshFailureSeedItemTest, ShortReasons) {
    struct Case {
        const char* description;
        const char* reason;
    };
    for (const Case& test : {Case{"The request TIMED OUT", "Timed out"}, Case{"Could not connect to server", "Network error"},
                             Case{"rate limit hit", "Rate limited"}, Case{"HTTP 403", "Access denied"},
                             Case{"404", "Feed not found"}, Case{"SSL handshake", "Secure-connection error"},
                             Case{"Decoding failed", "Unreadable feed"}, Case{"boom", "Feed unreachable"}}) {
        EXPECT_EQ(RefreshFailureSeedItem::shortReason(test.description), test.reason) << test.description;
    }
}

}  // namespace
}  // namespace quillary::ui
