#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Shows/ProvenanceStore.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {
using testing::LiveDataTest;

class LiveDataStatusTest : public LiveDataTest {
protected:
    void loadAndRefresh(LiveDataLoader& hub) {
        bool loaded = false;
        hub.load([&] { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        bool refreshed = false;
        hub.refreshStatusSnapshot([&] { refreshed = true; });
        ASSERT_TRUE(waitFor([&] { return refreshed; }));
    }
    void meta(const std::string& key, const std::string& value) { store().meta().setMeta(key, value); }
};

TEST_F(LiveDataStatusTest, HealthOfEachShowAndTheFourFigures) {
    follow({show("backoff", "B"), show("failing", "F"), show("fine", "Fine"), show("capital", "C"),
            show("expired", "E")});
    Episode withMedia = episode("m1", "fine", "done");
    testsupport::writeFile(dir / "media" / "m1.mp3", std::string(1234, 'x'));
    withMedia.mp3Path = (dir / "media" / "m1.mp3").string();
    Episode deletedMedia = episode("m2", "fine", "done");
    deletedMedia.mp3Path = (dir / "media" / "gone.mp3").string();
    addEpisodes({withMedia, deletedMedia, episode("o1", "orphan", "done"), episode("o2", "deferred-orphan", "done"),
                 episode("o3", "failing-orphan", "done")});
    meta("feed_backoff_until:backoff", "2200-01-01T00:00:00+00:00");
    meta("feed_health:backoff", "ok");
    meta("feed_health:failing", "fail");
    meta("feed_health:capital", "Fail");
    meta("feed_health:expired", "fail");
    meta("feed_backoff_until:expired", "2001-01-01T00:00:00+00:00");
    meta("feed_health:failing-orphan", "fail");
    ProvenanceStore(store()).deferUntil("deferred-orphan", std::chrono::system_clock::now() + std::chrono::hours(24));

    LiveDataLoader hub;
    loadAndRefresh(hub);
    const std::map<std::string, ShowHealth> expected{{"backoff", ShowHealth::unreachable},
                                                     {"failing", ShowHealth::unreachable},
                                                     {"expired", ShowHealth::unreachable},
                                                     {"orphan", ShowHealth::orphaned},
                                                     {"failing-orphan", ShowHealth::orphaned}};
    EXPECT_EQ(hub.showHealthBySlug(), expected);
    EXPECT_EQ(hub.statusSnapshot().totalSources, std::int64_t(hub.showsVM()->items.size()));
    EXPECT_EQ(hub.statusSnapshot().unhealthySources, 5);
    EXPECT_EQ(hub.statusSnapshot().mediaUsedBytes, 1234);
    EXPECT_GT(hub.statusSnapshot().freeDiskBytes, 0);
    const auto suppressed = logged("LiveData", "LiveData: suppressed orphaned banner for deferred reconnects");
    ASSERT_EQ(suppressed.size(), 1u);
    EXPECT_EQ(context(suppressed[0], "suppressed"), "1");
    const auto refreshed = logged("LiveData", "LiveDataLoader: status snapshot refreshed");
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(context(refreshed[0], "orphaned"), "2");
    EXPECT_EQ(context(refreshed[0], "unreachable"), "3");
}

TEST_F(LiveDataStatusTest, UnopenableDatabaseStillMarksOrphansAndMeasuresSpace) {
    addEpisodes({episode("o1", "orphan", "done")});
    LiveDataLoader hub;
    bool loaded = false;
    hub.load([&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    // The load's follow-up work (the transcript check) opens the library
    // too; it must be over before the file goes, or it makes a new one.
    hub.waitForBackgroundWork();
    std::filesystem::remove(Paths::stateDatabaseURL());
    std::filesystem::create_directories(Paths::stateDatabaseURL());  // cannot be opened now
    bool refreshed = false;
    hub.refreshStatusSnapshot([&] { refreshed = true; });
    ASSERT_TRUE(waitFor([&] { return refreshed; }));
    EXPECT_EQ(hub.showHealthBySlug(), (std::map<std::string, ShowHealth>{{"orphan", ShowHealth::orphaned}}));
    EXPECT_EQ(hub.statusSnapshot().mediaUsedBytes, 0);
    EXPECT_GT(hub.statusSnapshot().freeDiskBytes, 0);
}

TEST(ShowHealthTest, RawValues) {
    EXPECT_EQ(showHealthFromRawValue("orphaned"), ShowHealth::orphaned);
    EXPECT_EQ(rawValue(ShowHealth::unreachable), "unreachable");
    EXPECT_EQ(showHealthFromRawValue("Orphaned"), std::nullopt);
}

class CreatorItemsTest : public LiveDataTest {};

TEST_F(CreatorItemsTest, NewestFiftyAcrossMemberShowsByParsedDate) {
    Show podcast = show("pod", "Jane Doe Podcast");
    Show channel = show("chan", "Jane Doe", "yt");
    follow({podcast, channel});
    std::vector<Episode> episodes;
    for (int i = 0; i < 40; ++i) {
        char day[32];
        std::snprintf(day, sizeof day, "2024-%02d-%02dT08:00:00Z", 1 + i / 28, 1 + i % 28);
        episodes.push_back(episode("p" + std::to_string(i), "pod", "done", day));
    }
    // RFC 822 dates sort by the time they mean, not by their text.
    episodes.push_back(episode("rfc-new", "chan", "pending", "Tue, 05 Mar 2030 08:00:00 GMT"));
    episodes.push_back(episode("rfc-old", "chan", "pending", "Mon, 01 Jan 2001 08:00:00 GMT"));
    for (int i = 0; i < 20; ++i) {
        episodes.push_back(episode("c" + std::to_string(i), "chan", "done", "2023-06-" + std::to_string(10 + i) + "T00:00:00Z"));
    }
    Episode timed = episode("p39x", "pod", "transcribing", "2024-02-13T09:00:00Z");
    timed.durationSec = 5400;
    episodes.push_back(timed);
    addEpisodes(episodes);

    LiveDataLoader hub;
    bool loaded = false;
    hub.load([&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    ASSERT_EQ(hub.allCreatorProfiles().size(), 1u);
    const std::string id = hub.allCreatorProfiles()[0].id;
    EXPECT_EQ(hub.showSlug(id, SourceKind::youtube), "chan");  // "yt" is YouTube
    EXPECT_EQ(hub.showSlug(id, SourceKind::instagram), std::nullopt);
    std::vector<CreatorItem> items;
    bool got = false;
    hub.creatorItems(id, [&](std::vector<CreatorItem> result) {
        items = std::move(result);
        got = true;
    });
    ASSERT_TRUE(waitFor([&] { return got; }));
    ASSERT_EQ(items.size(), 50u);
    EXPECT_EQ(items[0].id, "rfc-new");
    EXPECT_EQ(items[0].dateRaw, "2030-03-05");
    EXPECT_EQ(items[0].source, SourceKind::youtube);
    EXPECT_EQ(items[0].status, EpisodeStatusUI::pending);
    EXPECT_EQ(items[1].id, "p39x");
    EXPECT_EQ(items[1].duration, "1h 30m");
    EXPECT_EQ(items[1].status, EpisodeStatusUI::transcribing);
    EXPECT_TRUE(hub.creatorItemsByID().contains(id));
    // Cached: a second ask reads nothing and answers at once.
    bool again = false;
    hub.creatorItems(id, [&](std::vector<CreatorItem> result) { again = result.size() == 50; });
    EXPECT_TRUE(again);
}

TEST(CreatorItemTextTest, DurationsAndDates) {
    struct Duration {
        std::int64_t seconds;
        const char* text;
    };
    for (const Duration& test : {Duration{0, "0 min"}, Duration{59, "0 min"}, Duration{3599, "59 min"},
                                 Duration{3600, "1h 0m"}, Duration{5400, "1h 30m"}, Duration{7325, "2h 2m"}}) {
        EXPECT_EQ(LiveDataLoader::formatDuration(test.seconds), test.text) << test.seconds;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(LiveDataLoader::formattedDate("2024-03-05T08:00:00Z"), "5. Mar 2024");
    EXPECT_EQ(LiveDataLoader::formattedDate("Tue, 05 Mar 2024 08:00:00 GMT"), "5. Mar 2024");
    EXPECT_EQ(LiveDataLoader::formattedDate("someday soon"), "someday so");
}

}  // namespace
}  // namespace quillary::ui
