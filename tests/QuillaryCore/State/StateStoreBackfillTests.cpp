#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using platform::sqlite::Value;
using statetest::logged;

namespace {

class BackfillTest : public statetest::StateStoreTest {
protected:
    void insert(const std::string& guid, const std::string& status, const std::string& pubDate,
                const std::string& show = "show-a", const std::string& title = "") {
        Episode episode = makeEpisode(guid, show, pubDate);
        episode.statusText = status;
        episode.title = title.empty() ? "Title " + guid : title;
        store.episodes().upsert(episode);
    }

    std::string status(const std::string& guid) { return store.episodes().episode(guid)->statusText; }
    std::optional<std::int64_t> seq(const std::string& guid) { return store.episodes().episode(guid)->backfillSeq; }

    std::int64_t deferredEvents(const std::string& guid) {
        return count("SELECT COUNT(*) AS n FROM events WHERE type = 'episode.deferred' AND guid = ?", {Value(guid)});
    }

    static BackfillPolicy policy(BackfillMode mode, std::int64_t n = 0, std::string since = "") {
        return {mode, n, std::move(since), ""};
    }
};

TEST_F(BackfillTest, AllReleasesEveryDeferredEpisodeNumberedAfterTheTable) {
    insert("old", "deferred", "2024-01-01");
    insert("new", "deferred", "2024-03-01");
    insert("waiting", "pending", "2024-02-01");
    insert("elsewhere", "done", "2023-01-01", "show-b");
    sql("UPDATE episodes SET backfill_seq = 41 WHERE guid = 'elsewhere'");

    EXPECT_EQ(store.campaigns().backfillPreview("show-a", policy(BackfillMode::all)), (BackfillPreview{2, 0}));
    EXPECT_EQ(store.campaigns().applyBackfill("show-a", policy(BackfillMode::all), "oldest_first"),
              (BackfillOutcome{2, 0}));
    EXPECT_EQ(status("old"), "pending");
    EXPECT_EQ(seq("old"), 42);
    EXPECT_EQ(seq("new"), 43);
    EXPECT_EQ(seq("waiting"), std::nullopt);
    // Nothing left to change the second time.
    EXPECT_EQ(store.campaigns().applyBackfill("show-a", policy(BackfillMode::all), "oldest_first"),
              (BackfillOutcome{0, 0}));
}

TEST_F(BackfillTest, NewestFirstNumbersTheNewestFirst) {
    insert("old", "deferred", "2024-01-01");
    insert("new", "deferred", "2024-03-01");
    store.campaigns().applyBackfill("show-a", policy(BackfillMode::all), "newest_first");
    EXPECT_EQ(seq("new"), 1);
    EXPECT_EQ(seq("old"), 2);
}

TEST_F(BackfillTest, LastZeroDefersEveryPendingEpisodeWithOneEventEach) {
    insert("titled", "pending", "2024-01-01");
    insert("untitled", "pending", "2024-01-02");
    sql("UPDATE episodes SET title = '' WHERE guid = 'untitled'");
    insert("sleeping", "deferred", "2024-01-03");

    EXPECT_EQ(store.campaigns().backfillPreview("show-a", policy(BackfillMode::lastN, 0)), (BackfillPreview{0, 2}));
    EXPECT_EQ(store.campaigns().applyBackfill("show-a", policy(BackfillMode::lastN, 0), "oldest_first"),
              (BackfillOutcome{0, 2}));
    EXPECT_EQ(status("titled"), "deferred");
    EXPECT_EQ(status("sleeping"), "deferred");
    EXPECT_EQ(deferredEvents("titled"), 1);
    EXPECT_EQ(row("SELECT payload_json FROM events WHERE guid = 'titled'")->text("payload_json"),
              R"({"title":"Title titled"})");
    EXPECT_EQ(row("SELECT payload_json FROM events WHERE guid = 'untitled'")->text("payload_json"), "{}");
}

TEST_F(BackfillTest, AShowWithoutRowsWarnsAndAFinishedShowDoesNot) {
    LogStore::shared().clear();
    EXPECT_EQ(store.campaigns().backfillPreview("nothing", policy(BackfillMode::all)), (BackfillPreview{0, 0}));
    EXPECT_EQ(store.campaigns().applyBackfill("nothing", policy(BackfillMode::all), "oldest_first"),
              (BackfillOutcome{0, 0}));
    EXPECT_TRUE(logged("Backfill applied", "Backfill"));
    EXPECT_TRUE(logged("Backfill queued nothing — the show has no episodes yet (feed not polled?)", "Backfill"));

    LogStore::shared().clear();
    insert("done", "done", "2024-01-01");
    EXPECT_EQ(store.campaigns().applyBackfill("show-a", policy(BackfillMode::lastN, 0), "oldest_first"),
              (BackfillOutcome{0, 0}));
    EXPECT_FALSE(logged("Backfill queued nothing — the show has no episodes yet (feed not polled?)", "Backfill"));
}

// The queue works on the same file while the policy is applied; what it
// claims after the selection was read must stay claimed.
TEST_F(BackfillTest, AnEpisodeClaimedBetweenSelectionAndUpdateStaysClaimed) {
    insert("new", "pending", "2024-03-01");
    insert("old", "pending", "2024-01-01");
    const BackfillSelection selection = store.campaigns().selectBackfill("show-a", policy(BackfillMode::lastN, 0));
    ASSERT_EQ(selection.toDefer.size(), 2u);

    StateStore queue(dir / "state.sqlite", true);
    auto claimed = queue.episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 0,
                                                     std::chrono::system_clock::now());
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(claimed->guid, "old");

    EXPECT_EQ(store.campaigns().applyBackfill("show-a", policy(BackfillMode::lastN, 0), "oldest_first", selection),
              (BackfillOutcome{0, 1}));
    EXPECT_EQ(status("old"), "downloading");
    EXPECT_EQ(deferredEvents("old"), 0);
    EXPECT_EQ(status("new"), "deferred");
}

TEST_F(BackfillTest, AReleaseSkipsAnEpisodeTakenInTheMeantime) {
    insert("a", "deferred", "2024-01-01");
    insert("b", "deferred", "2024-01-02");
    const auto batch = store.campaigns().oldestDeferredInScope("show-a", policy(BackfillMode::all), 10);
    ASSERT_EQ(batch, (std::vector<std::string>{"a", "b"}));

    StateStore other(dir / "state.sqlite", true);
    other.episodes().moveToUpNext({"a"}, UpNextPosition::top);
    ASSERT_EQ(other.episodes()
                  .claimNextPending("oldest_first", std::nullopt, std::nullopt, 0, std::chrono::system_clock::now())
                  ->guid,
              "a");

    LogStore::shared().clear();
    EXPECT_EQ(store.campaigns().undeferToComingUp(batch, {{"a", 1}, {"b", 2}}), 1);
    EXPECT_EQ(status("a"), "downloading");
    EXPECT_EQ(seq("a"), std::nullopt);
    EXPECT_EQ(status("b"), "pending");
    EXPECT_EQ(seq("b"), 2);
    const auto line = statetest::lastLogLine("Backfill: campaign advanced");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->context, (LogContext{{"enqueued", "1"}, {"withSeq", "2"}, {"skipped", "1"}}));
}

TEST_F(BackfillTest, PendingGuidsAndDeletingAShow) {
    insert("a", "pending", "2024-01-01");
    insert("b", "pending", "2024-02-01");
    insert("c", "done", "2024-03-01");
    insert("x", "pending", "2024-01-01", "show-b");
    store.searchIndex().indexTranscript("c", "show-a", "Title c", "words");
    store.searchIndex().indexTranscript("x", "show-b", "Title x", "words");
    store.events().appendEvent("episode.transcribed", "show-a", "c", "{}");
    EXPECT_EQ(store.campaigns().pendingGuids("show-a"), (std::vector<std::string>{"b", "a"}));

    store.episodes().deleteShow("show-a");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes WHERE show_slug = 'show-a'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM transcripts_fts WHERE show_slug = 'show-a'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM transcripts_fts WHERE show_slug = 'show-b'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events WHERE show_slug = 'show-a'"), 1);
    EXPECT_TRUE(store.episodes().episode("x").has_value());

    sql("DROP TABLE transcripts_fts");
    EXPECT_NO_THROW(store.episodes().deleteShow("show-b"));
    EXPECT_FALSE(store.episodes().episode("x").has_value());
}

TEST_F(BackfillTest, CampaignScopeCountsAndBatches) {
    // Ten episodes, the three newest in scope, two of those done.
    for (int day = 1; day <= 10; ++day) {
        const std::string guid = "e" + std::to_string(day);
        insert(guid, day >= 9 ? "done" : "deferred", fmt::format("2024-01-{:02d}", day));
    }
    insert("outside", "pending", "2023-01-01");
    const BackfillPolicy lastThree = policy(BackfillMode::lastN, 3);
    EXPECT_EQ(store.campaigns().campaignScopeCounts("show-a", lastThree), (CampaignScopeCounts{1, 2, 3}));
    EXPECT_EQ(store.campaigns().campaignInFlightCount("show-a"), 1);  // the pending episode outside the scope
    EXPECT_EQ(store.campaigns().oldestDeferredInScope("show-a", lastThree, 5), (std::vector<std::string>{"e8"}));
    EXPECT_TRUE(store.campaigns().oldestDeferredInScope("show-a", lastThree, 0).empty());
    EXPECT_EQ(store.campaigns().oldestDeferredInScope("show-a", policy(BackfillMode::all), 3),
              (std::vector<std::string>{"e1", "e2", "e3"}));

    EXPECT_EQ(store.campaigns().campaignScopeCounts("nothing", lastThree), (CampaignScopeCounts{0, 0, 0}));
    // A campaign's policy has no subscription time, so "only new" covers nothing.
    EXPECT_EQ(store.campaigns().campaignScopeCounts("show-a", policy(BackfillMode::onlyNew)),
              (CampaignScopeCounts{0, 0, 0}));
    EXPECT_TRUE(store.campaigns().oldestDeferredInScope("show-a", policy(BackfillMode::onlyNew), 5).empty());
}

TEST_F(BackfillTest, DatesSequenceBaseAndRelease) {
    insert("a", "deferred", "2024-01-01");
    insert("b", "deferred", "");
    EXPECT_TRUE(store.campaigns().pubDates({}).empty());
    EXPECT_EQ(store.campaigns().pubDates({"a", "b", "ghost"}),
              (std::map<std::string, std::string>{{"a", "2024-01-01"}, {"b", ""}}));
    EXPECT_EQ(store.campaigns().nextBackfillSeqBase(), 1);
    sql("UPDATE episodes SET backfill_seq = 5 WHERE guid = 'b'");
    EXPECT_EQ(store.campaigns().nextBackfillSeqBase(), 6);

    LogStore::shared().clear();
    EXPECT_EQ(store.campaigns().undeferToComingUp({}, {}), 0);
    EXPECT_FALSE(logged("Backfill: campaign advanced", "Backfill"));
    EXPECT_EQ(store.campaigns().undeferToComingUp({"a", "b"}, {{"a", 6}}), 2);
    EXPECT_EQ(seq("a"), 6);
    EXPECT_EQ(seq("b"), 5);  // no number given: kept
    EXPECT_EQ(status("b"), "pending");
    EXPECT_EQ(store.episodes().episode("a")->priority, 0);
}

}  // namespace
