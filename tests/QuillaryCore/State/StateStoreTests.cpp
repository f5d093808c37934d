#include "QuillaryCore/State/StateStore.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::Episode;
using quillary::MetaRepository;
using quillary::StateStore;
using statetest::StateStoreTest;

TEST_F(StateStoreTest, OpensInWALWithAFiveSecondBusyTimeout) {
    EXPECT_EQ(database.queue().journalMode(), "wal");
    auto timeout = row("PRAGMA busy_timeout");
    EXPECT_EQ(timeout->integer("timeout"), 5000);
    EXPECT_FALSE(statetest::logged("StateStore: WAL not enabled — concurrency downgraded"));
}

TEST(StateStoreOpening, InMemoryStoresAreSeparateAndNeverWarnAboutWAL) {
    StateStore first = StateStore::inMemory();
    StateStore second = StateStore::inMemory();
    first.meta().setMeta("k", "v");
    EXPECT_EQ(first.meta().metaValue("k"), "v");
    EXPECT_FALSE(second.meta().metaValue("k"));
    EXPECT_FALSE(statetest::logged("StateStore: WAL not enabled — concurrency downgraded"));
}

TEST(StateStoreOpening, CopiesShareOneConnection) {
    StateStore store = StateStore::inMemory();
    StateStore copy = store;
    copy.meta().setMeta("k", "v");
    EXPECT_EQ(store.meta().metaValue("k"), "v");
}

TEST(StateStoreOpening, AMissingFolderFailsTheOpen) {
    testsupport::TempDir dir;
    EXPECT_THROW(StateStore(dir / "missing" / "state.sqlite", true), DatabaseError);
}

TEST_F(StateStoreTest, MetaValuesAreReplacedAndMissingKeysAreAbsent) {
    EXPECT_FALSE(store.meta().metaValue("nothing"));
    store.meta().setMeta("k", "1");
    store.meta().setMeta("k", "2");
    EXPECT_EQ(store.meta().metaValue("k"), "2");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM meta WHERE key = 'k'"), 1);
}

TEST_F(StateStoreTest, TranscriptAbsentGuidsReadLeniently) {
    for (const char* stored : {"", "not json", "{\"a\":1}", "[1, 2]"}) {
        store.meta().setMeta(MetaRepository::transcriptAbsentMetaKey, stored);
        EXPECT_TRUE(store.meta().transcriptAbsentGuids().empty()) << stored;
    }
}

TEST_F(StateStoreTest, TranscriptAbsentGuidsAreKeptSortedAndCompact) {
    store.meta().setMeta(MetaRepository::transcriptAbsentMetaKey, R"(["c","a"])");
    store.meta().addTranscriptAbsentGuids({"b"});
    EXPECT_EQ(store.meta().metaValue(MetaRepository::transcriptAbsentMetaKey), R"(["a","b","c"])");
    EXPECT_EQ(store.meta().transcriptAbsentGuids(), (std::set<std::string>{"a", "b", "c"}));
    store.meta().clearTranscriptAbsentGuids();
    EXPECT_EQ(store.meta().metaValue(MetaRepository::transcriptAbsentMetaKey), "");
    store.meta().addTranscriptAbsentGuids({});
    EXPECT_EQ(store.meta().metaValue(MetaRepository::transcriptAbsentMetaKey), "");
}

TEST_F(StateStoreTest, EpisodeReadsAndCounts) {
    EXPECT_EQ(store.episodes().distinctShowCount(), 0);
    EXPECT_TRUE(store.episodes().episodeCountByStatus().empty());
    Episode older = makeEpisode("a", "show-a", "2024-01-01");
    Episode newer = makeEpisode("b", "show-a", "2024-02-01");
    Episode other = makeEpisode("c", "show-b", "2024-03-01");
    other.statusText = "deferred";
    for (const Episode& episode : {older, newer, other}) store.episodes().upsert(episode);

    EXPECT_EQ(store.episodes().episode("b"), newer);
    EXPECT_FALSE(store.episodes().episode("zzz"));
    std::vector<std::string> guids;
    for (const Episode& episode : store.episodes().allEpisodes()) guids.push_back(episode.guid);
    EXPECT_EQ(guids, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(store.episodes().episodes("show-a").size(), 2u);
    EXPECT_EQ(store.episodes().episodes("show-a").front().guid, "b");
    ASSERT_EQ(store.episodes().deferredEpisodes().size(), 1u);
    EXPECT_EQ(store.episodes().episodeCount(), 3);
    EXPECT_EQ(store.episodes().episodeCountByStatus(),
              (std::map<std::string, std::int64_t>{{"deferred", 1}, {"pending", 2}}));
    EXPECT_EQ(store.episodes().distinctShowCount(), 2);
}

TEST_F(StateStoreTest, UpsertOverwritesEveryColumn) {
    Episode episode = makeEpisode("g");
    episode.transcriptPath = "/t.md";
    episode.backfillSeq = 4;
    store.episodes().upsert(episode);
    episode.title = "New";
    episode.transcriptPath.reset();
    episode.caption = "c";
    episode.meanConfidence = 0.5;
    store.episodes().upsert(episode);
    EXPECT_EQ(store.episodes().episode("g"), episode);
    EXPECT_EQ(store.episodes().episodeCount(), 1);
}

TEST_F(StateStoreTest, SlugReservations) {
    store.episodes().reserveSlug("my-slug", "g1");
    store.episodes().reserveSlug("my-slug", "g1");
    store.episodes().reserveSlug("other-slug", "g1");  // g1 keeps the slug it holds
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM slug_reservations"), 1);
    EXPECT_THROW(store.episodes().reserveSlug("my-slug", "g2"), DatabaseError);
}

TEST_F(StateStoreTest, InstagramCursorAndKnownShortcodes) {
    EXPECT_FALSE(store.instagram().instagramCursor("ig-show"));
    store.instagram().upsertInstagramCursor("ig-show", "ABC", "2024-01-01T00:00:00+00:00");
    store.instagram().upsertInstagramCursor("ig-show", "DEF", "2024-01-02T00:00:00+00:00");
    EXPECT_EQ(store.instagram().instagramCursor("ig-show"),
              (quillary::InstagramCursor{"DEF", "2024-01-02T00:00:00+00:00"}));
    sql("UPDATE instagram_enumeration_cursor SET last_enumeration_at = NULL");
    EXPECT_EQ(store.instagram().instagramCursor("ig-show")->lastEnumerationAt, "");
    sql("UPDATE instagram_enumeration_cursor SET last_shortcode_seen = NULL");
    EXPECT_FALSE(store.instagram().instagramCursor("ig-show"));

    Episode post = makeEpisode("ig:X1", "ig-show");
    post.igShortcode = "X1";
    store.episodes().upsert(post);
    store.episodes().upsert(makeEpisode("plain", "ig-show"));
    EXPECT_EQ(store.instagram().instagramKnownShortcodes("ig-show"), (std::set<std::string>{"X1"}));
}

TEST_F(StateStoreTest, InstagramAccountCredsSpec) {
    EXPECT_FALSE(store.instagram().instagramAccountCredsSpec("acct"));
    sql("INSERT INTO instagram_account_pool (account_id, pool_position, cookie_source, user_agent) "
        "VALUES ('acct', 0, 'browser', 'UA')");
    EXPECT_EQ(store.instagram().instagramAccountCredsSpec("acct"),
              (quillary::InstagramCredsSpec{"browser", std::nullopt, "UA"}));
}

TEST_F(StateStoreTest, DeliveriesGetAnUpperCaseIdAndAZuluTime) {
    store.deliveries().recordDelivery("notion", "g", "db-1", "ok", "page-1", std::nullopt);
    auto delivered = store.deliveries().lastDelivery("notion", "g");
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(platform::unicode::Regex("^[0-9A-F-]{36}$").search(delivered->id)) << delivered->id;
    EXPECT_TRUE(platform::unicode::Regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)").search(delivered->deliveredAt));
    EXPECT_EQ(delivered->target, "db-1");
    EXPECT_EQ(delivered->externalRef, "page-1");
    EXPECT_FALSE(delivered->errorText);

    sql("UPDATE integration_deliveries SET delivered_at = '2000-01-01T00:00:00Z'");
    store.deliveries().recordDelivery("notion", "g", std::nullopt, "failed", std::nullopt, "boom");
    EXPECT_EQ(store.deliveries().lastDelivery("notion", "g")->status, "failed");
    EXPECT_FALSE(store.deliveries().lastDelivery("slack", "g"));
    EXPECT_EQ(store.deliveries().deliveries("g").size(), 2u);

    // Rows of one second: the later insert is the newer.
    store.deliveries().recordDelivery("notion", "g", std::nullopt, "ok", "page-2", std::nullopt);
    sql("UPDATE integration_deliveries SET delivered_at = '2000-01-01T00:00:00Z'");
    EXPECT_EQ(store.deliveries().lastDelivery("notion", "g")->externalRef, "page-2");
}

TEST_F(StateStoreTest, ConcurrentAdditionsOfAbsentTranscriptsLoseNothing) {
    auto addMany = [&](const std::string& prefix) {
        StateStore own(dir / "state.sqlite", true);
        for (int i = 0; i < 40; ++i) own.meta().addTranscriptAbsentGuids({prefix + std::to_string(i)});
    };
    {
        std::jthread first(addMany, "a");
        std::jthread second(addMany, "b");
    }
    EXPECT_EQ(store.meta().transcriptAbsentGuids().size(), 80u);
}
